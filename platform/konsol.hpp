#pragma once
// Console lines. Every line goes out whole, with its line break, in one write
// and is flushed at once: the process may end at any moment (the close
// control, an accepted update) and lines of different threads must not be
// cut into each other.

#include <string_view>

namespace platform {

// The line break that ends every line written here: CRLF on Windows, as its
// console expects, LF elsewhere.
#ifdef _WIN32
inline constexpr std::string_view SATIR_SONU = "\r\n";
#else
inline constexpr std::string_view SATIR_SONU = "\n";
#endif

// Writes `satir` and SATIR_SONU to standard output, flushed.
void satir_yaz(std::string_view satir);

// Writes `satir` and SATIR_SONU to standard error, flushed.
void hata_satiri_yaz(std::string_view satir);

// Reads one line from standard input and throws it away. Returns false when
// the input was already at its end (closed or empty), true otherwise.
bool satir_oku();

}  // namespace platform

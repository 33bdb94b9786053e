#pragma once
// Console lines. Every line goes out whole, with its line break, in one write
// and is flushed at once: the process may end at any moment (the close
// control, an accepted update) and lines of different threads must not be
// cut into each other.

#include <string>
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

// Gives the console window the title `baslik`. A Windows console opened for
// the program is otherwise titled with the program's full path; a terminal
// elsewhere belongs to whoever started the program and keeps its own title.
void konsol_basligini_koy(std::string_view baslik);

// Reads one line from standard input and throws it away. Returns false when
// the input was already at its end (closed or empty), true otherwise.
bool satir_oku();

// `metin` fit to be shown on the console when it comes from outside (the
// rep's form, a web page): every C0 control character, DEL and every C1
// control in its UTF-8 form (U+0080..U+009F) becomes "?", so that no text can
// move the cursor, rewrite a line or pass as a line of ours. Every other
// byte stays as it is.
inline std::string konsol_guvenli(std::string_view metin) {
  std::string sonuc;
  sonuc.reserve(metin.size());
  for (size_t i = 0; i < metin.size(); ++i) {
    const auto c = static_cast<unsigned char>(metin[i]);
    if (c < 0x20 || c == 0x7f) {
      sonuc.push_back('?');
    } else if (c == 0xc2 && i + 1 < metin.size() && static_cast<unsigned char>(metin[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(metin[i + 1]) <= 0x9f) {
      sonuc.push_back('?');
      ++i;
    } else {
      sonuc.push_back(static_cast<char>(c));
    }
  }
  return sonuc;
}

}  // namespace platform

#pragma once
// Windows only, internal to platform/: text is UTF-8 inside the program and
// UTF-16 at every Windows call. Malformed UTF-8 becomes U+FFFD rather than
// an error: a path or message is then shown damaged, never dropped.

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16.
inline std::wstring genis(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring sonuc(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), sonuc.data(), n);
  return sonuc;
}

// UTF-16 to UTF-8.
inline std::string dar(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                      nullptr, nullptr);
  std::string sonuc(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), sonuc.data(), n, nullptr,
                        nullptr);
  return sonuc;
}

}  // namespace platform

#pragma once
// Windows only, inside platform/: text crosses into Windows calls as UTF-16
// and comes back as the program's UTF-8. Bytes that are no valid UTF-8 (or
// UTF-16) become the replacement character rather than an error, since these
// texts are paths and messages, never data that must survive bit for bit.

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

inline std::wstring genis(std::string_view utf8) {
  if (utf8.empty()) return {};
  int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring sonuc(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), sonuc.data(), n);
  return sonuc;
}

inline std::string dar(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr,
                                nullptr);
  std::string sonuc(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), sonuc.data(), n, nullptr,
                        nullptr);
  return sonuc;
}

}  // namespace platform

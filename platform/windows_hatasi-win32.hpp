#pragma once
// Windows only, inside platform/: a Windows error code as the text that goes
// into our Turkish error messages, so that the details say both the number
// (what a search finds) and Windows' own words for it.

#include <windows.h>

#include <string>

#include "platform/metin-win32.hpp"

namespace platform {

inline std::string windows_hatasi(DWORD kod) {
  wchar_t* metin = nullptr;
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      kod, 0, reinterpret_cast<wchar_t*>(&metin), 0, nullptr);
  std::string sonuc = "Windows hatası " + std::to_string(kod);
  if (n > 0 && metin != nullptr) {
    std::wstring_view v(metin, n);
    while (!v.empty() && (v.back() == L'\r' || v.back() == L'\n' || v.back() == L' ' || v.back() == L'.')) {
      v.remove_suffix(1);
    }
    if (!v.empty()) sonuc += ": " + dar(v);
  }
  if (metin != nullptr) ::LocalFree(metin);
  return sonuc;
}

}  // namespace platform

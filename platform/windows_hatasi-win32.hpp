#pragma once
// Windows only, internal to platform/: a Windows error code as text for the
// error details, and the version of a loaded system DLL for the start-up
// lines.

#include <windows.h>

#include <string>

#include "platform/metin-win32.hpp"

namespace platform {

// The system's own message for `kod` followed by its number, e.g.
// "Erişim engellendi. (5)". `modul` names a DLL whose message table knows
// codes that the system's does not (winhttp.dll for its 12000s).
inline std::string windows_hatasi(DWORD kod, HMODULE modul = nullptr) {
  wchar_t* metin = nullptr;
  DWORD bayraklar = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                    (modul != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM);
  DWORD n = ::FormatMessageW(bayraklar, modul, kod, 0, reinterpret_cast<wchar_t*>(&metin), 0, nullptr);
  if (n == 0 && modul != nullptr) {
    n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
        kod, 0, reinterpret_cast<wchar_t*>(&metin), 0, nullptr);
  }
  std::wstring ileti = n > 0 && metin != nullptr ? std::wstring(metin, n) : std::wstring();
  if (metin != nullptr) ::LocalFree(metin);
  while (!ileti.empty() && (ileti.back() == L'\r' || ileti.back() == L'\n' || ileti.back() == L' ')) {
    ileti.pop_back();
  }
  const std::string numara = "(" + std::to_string(kod) + ")";
  return ileti.empty() ? "Windows hatası " + numara : dar(ileti) + " " + numara;
}

// The file version of the loaded DLL `ad` ("10.0.19041.3636"), or empty when
// it is not loaded or carries none.
std::string modul_surumu(const wchar_t* ad);

}  // namespace platform

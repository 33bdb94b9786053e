#include "platform/konsol.hpp"

#include <windows.h>

#include <string>

#include "platform/metin-win32.hpp"

namespace platform {
namespace {

// The console shows our UTF-8 as written only with its output code page set
// to UTF-8; this also serves whatever else the console shows for us. Done
// once, before the first line.
void kod_sayfasini_ayarla() {
  static const bool ayarlandi = [] {
    ::SetConsoleOutputCP(CP_UTF8);
    return true;
  }();
  (void)ayarlandi;
}

// One write per line, with the CRLF a Windows console expects. A console
// gets the UTF-16 form, which needs no code page at all; a pipe or a file
// gets the UTF-8 bytes. The handle is looked up at each call: the C
// runtime's redirections of descriptors 0 to 2 change it.
void tamamini_yaz(DWORD hangi, std::string_view satir) {
  kod_sayfasini_ayarla();
  HANDLE h = ::GetStdHandle(hangi);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;  // no console to report to
  std::string tampon;
  tampon.reserve(satir.size() + 2);
  tampon.append(satir);
  tampon.append(SATIR_SONU);
  DWORD kip = 0;
  if (::GetConsoleMode(h, &kip)) {
    const std::wstring genis_metin = genis(tampon);
    const wchar_t* p = genis_metin.data();
    DWORD kalan = static_cast<DWORD>(genis_metin.size());
    while (kalan > 0) {
      DWORD yazilan = 0;
      if (!::WriteConsoleW(h, p, kalan, &yazilan, nullptr) || yazilan == 0) return;
      p += yazilan;
      kalan -= yazilan;
    }
    return;
  }
  const char* p = tampon.data();
  DWORD kalan = static_cast<DWORD>(tampon.size());
  while (kalan > 0) {
    DWORD yazilan = 0;
    if (!::WriteFile(h, p, kalan, &yazilan, nullptr) || yazilan == 0) return;
    p += yazilan;
    kalan -= yazilan;
  }
}

}  // namespace

void satir_yaz(std::string_view satir) { tamamini_yaz(STD_OUTPUT_HANDLE, satir); }

void hata_satiri_yaz(std::string_view satir) { tamamini_yaz(STD_ERROR_HANDLE, satir); }

// Without a console (output into a pipe, no window) there is nothing to
// title, and nothing to report.
void konsol_basligini_koy(std::string_view baslik) { ::SetConsoleTitleW(genis(baslik).c_str()); }

// A console in line mode hands over the whole line with its CRLF once ENTER
// is pressed; a pipe, what was written into it. Either way the line ends at
// the '\n'.
bool satir_oku() {
  HANDLE h = ::GetStdHandle(STD_INPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  bool herhangi = false;
  for (;;) {
    char c;
    DWORD okunan = 0;
    if (!::ReadFile(h, &c, 1, &okunan, nullptr) || okunan == 0) return herhangi;
    herhangi = true;
    if (c == '\n') return true;
  }
}

}  // namespace platform

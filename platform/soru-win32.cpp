#include "platform/soru.hpp"

#include <windows.h>

#include "platform/hata.hpp"
#include "platform/metin-win32.hpp"
#include "platform/windows_hatasi-win32.hpp"

namespace platform {

std::string arayuz_motoru_adi() {
  const std::string surum = modul_surumu(L"user32.dll");
  return surum.empty() ? std::string("Win32 MessageBox") : "Win32 MessageBox " + surum;
}

// The system's own question box: plain text (no markup exists there), the
// question icon, Yes and No in the user's language, above all windows and
// brought to the front, since the browser opens at the same moment. With
// only Yes and No the box cannot be closed any other way.
bool evet_hayir_sor(const std::string& baslik, const std::string& mesaj) {
  const int yanit = ::MessageBoxW(nullptr, genis(mesaj).c_str(), genis(baslik).c_str(),
                                  MB_YESNO | MB_ICONQUESTION | MB_TOPMOST | MB_SETFOREGROUND);
  if (yanit == 0) throw hata("Masaüstü arayüzü başlatılamadı: " + windows_hatasi(::GetLastError()));
  return yanit == IDYES;
}

}  // namespace platform

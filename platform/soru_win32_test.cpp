// The question as Windows shows it, on a display (Xvfb under Wine), answered
// from a second thread the way a click would: find the box by its title,
// look at it, press a button. (Whether it stays above other windows is not
// looked at: Wine's message box leaves MB_TOPMOST out, Windows' honours it.)
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/soru.hpp"

namespace platform {
namespace {

const std::string BASLIK = "Güncelleme Mevcut!";
const wchar_t* const BASLIK_GENIS = L"G\u00FCncelleme Mevcut!";
const std::string MESAJ = "Yeni bir sürüm (v<b>2.0</b> &amp;) mevcut.\nŞu anki sürümünüz: v1.0";
const std::wstring MESAJ_GENIS =
    L"Yeni bir s\u00FCr\u00FCm (v<b>2.0</b> &amp;) mevcut.\n\u015Eu anki s\u00FCr\u00FCm\u00FCn\u00FCz: v1.0";

// What the fake user saw before pressing `dugme`.
struct gorulen {
  bool bulundu = false;
  std::wstring metin;
  bool evet_hayir_var = false;
};

void yanitla(int dugme, gorulen& g) {
  const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  HWND kutu = nullptr;
  while (kutu == nullptr && std::chrono::steady_clock::now() < son) {
    // Looked at once it is on screen: its styles are complete only then.
    kutu = ::FindWindowW(L"#32770", BASLIK_GENIS);
    if (kutu != nullptr && !::IsWindowVisible(kutu)) kutu = nullptr;
    if (kutu == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (kutu == nullptr) return;
  g.bulundu = true;
  // The message box's text control has the id 0xFFFF.
  wchar_t metin[512] = {};
  ::GetDlgItemTextW(kutu, 0xFFFF, metin, 512);
  g.metin = metin;
  g.evet_hayir_var = ::GetDlgItem(kutu, IDYES) != nullptr && ::GetDlgItem(kutu, IDNO) != nullptr &&
                     ::GetDlgItem(kutu, IDCANCEL) == nullptr && ::GetDlgItem(kutu, IDOK) == nullptr;
  ::SendMessageW(::GetDlgItem(kutu, dugme), BM_CLICK, 0, 0);
}

TEST(soru_win32, yalnizca_evet_dogru_verir_metin_aynen_gosterilir) {
  struct durum {
    int dugme;
    bool beklenen;
  } durumlar[] = {{IDYES, true}, {IDNO, false}, {IDYES, true}};
  for (const auto& d : durumlar) {
    gorulen g;
    std::thread kullanici(yanitla, d.dugme, std::ref(g));
    bool yanit = !d.beklenen;
    try {
      yanit = evet_hayir_sor(BASLIK, MESAJ);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    kullanici.join();
    ASSERT_TRUE(g.bulundu) << "soru ekranda görünmedi";
    EXPECT_EQ(yanit, d.beklenen) << d.dugme;
    EXPECT_TRUE(g.evet_hayir_var);
    EXPECT_EQ(g.metin, MESAJ_GENIS);
    // Gone from the screen once answered.
    EXPECT_EQ(::FindWindowW(L"#32770", BASLIK_GENIS), nullptr);
  }
}

TEST(soru_win32, arayuz_motoru_win32_messagebox) {
  EXPECT_EQ(arayuz_motoru_adi().rfind("Win32 MessageBox", 0), 0u) << arayuz_motoru_adi();
}

}  // namespace
}  // namespace platform

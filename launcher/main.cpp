// The program's entry point: the console banner, the start-up lines, the
// local web application, and the error screen when any of it fails. Whatever
// happens, the console stays open until the rep presses ENTER.

#include <exception>
#include <string>

#include "app/app.hpp"
#include "platform/calisiyor_isareti.hpp"
#include "platform/hata.hpp"
#include "platform/https.hpp"
#include "platform/istisna.hpp"
#include "platform/konsol.hpp"
#include "platform/soru.hpp"
#include "platform/surec.hpp"

namespace {

using platform::hata_satiri_yaz;
using platform::satir_yaz;

// The details go to standard error, so that a rep can send them on while
// the console itself keeps only the screen's frame.
void hata_ayrintilarini_yaz(const char* asama) {
  hata_satiri_yaz("Tür: " + platform::istisna_turu());
  std::string yer = asama;
  try {
    throw;
  } catch (const platform::hata& h) {
    hata_satiri_yaz(std::string("Mesaj: ") + h.what());
    yer += std::string(", ") + h.yer().file_name() + ":" + std::to_string(h.yer().line()) + " (" +
           h.yer().function_name() + ")";
  } catch (const std::exception& e) {
    hata_satiri_yaz(std::string("Mesaj: ") + e.what());
  } catch (...) {
    hata_satiri_yaz("Mesaj: (mesaj yok)");
  }
  hata_satiri_yaz("Yer: " + yer);
}

void hata_ekrani(const char* asama) {
  satir_yaz("");
  satir_yaz(std::string(50, '!'));
  satir_yaz("!!! BİR HATA OLUŞTU VE PROGRAM DURDURULDU !!!");
  satir_yaz(std::string(50, '!'));
  satir_yaz("");
  satir_yaz("Hata Detayları:");
  hata_ayrintilarini_yaz(asama);
  satir_yaz("");
  satir_yaz(std::string(50, '!'));
}

}  // namespace

int main() {
  // First of all, so that an installer started a moment later already
  // finds the program running.
  platform::calistigini_bildir();
  platform::konsol_basligini_koy("DORVEK");
  satir_yaz(std::string(48, '-'));
  satir_yaz("--- DORVEK - BAŞLATILIYOR ---");
  satir_yaz(std::string(48, '-'));

  const char* asama = "başlangıç (kurulum)";
  try {
    // The dialog toolkit is only named here: GTK is initialised on the
    // update checker's thread, its only user.
    satir_yaz("[1/6] Temel kütüphaneler yükleniyor...");
    satir_yaz("[2/6] Arayüz motoru (" + platform::arayuz_motoru_adi() + ") hazır.");
    satir_yaz("[3/6] İnternet modülü (" + platform::internet_modulu_adi() + ") yükleniyor...");
    platform::internet_modulunu_hazirla();
    satir_yaz("[4/6] İnternet modülü hazır.");
    satir_yaz(std::string(40, '-'));
    app::kur();
    asama = "sunucu çalışırken (baslat)";
    app::baslat();
  } catch (...) {
    hata_ekrani(asama);
  }

  satir_yaz("");
  satir_yaz("Çıkmak için ENTER tuşuna basınız...");
  platform::satir_oku();
  // The update checker and the server's workers may still run; returning
  // from main would run static destructors under them.
  platform::hemen_cik(0);
}

#pragma once
// The background update checker: asks the maker's update server which
// version it publishes and, when that text differs from MEVCUT_SURUM, offers
// to open the download page on the desktop. A Yes ends the whole program.
// It writes nothing to the console and shares nothing with the rest of the
// program but MEVCUT_SURUM and VERSIYON_URL.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/https.hpp"
#include "platform/soru.hpp"
#include "platform/surec.hpp"

namespace app {

// From the end of one check to the start of the next.
inline constexpr std::chrono::seconds KONTROL_ARALIGI{120};

inline constexpr const char* GUNCELLEME_BASLIGI = "Güncelleme Mevcut!";

// What a check calls. The program always uses the defaults; tests put fakes
// in their place.
struct surum_kontrolu_islevleri {
  std::function<platform::https_yaniti(const std::string& adres)> https_getir = [](const std::string& adres) {
    return platform::https_getir(adres);
  };
  // True only for Yes.
  std::function<bool(const std::string& baslik, const std::string& mesaj)> evet_hayir_sor =
      [](const std::string& baslik, const std::string& mesaj) {
        return platform::evet_hayir_sor(baslik, mesaj);
      };
  // Hands the address to the default web browser in the ordinary way (no new
  // window asked for); what it reports is not looked at.
  std::function<bool(const std::string& adres)> adres_ac = [](const std::string& adres) {
    return platform::adres_ac(adres, false);
  };
  // Ends the process at once. The real one never returns.
  std::function<void(int durum)> cik = [](int durum) { platform::hemen_cik(durum); };
  std::function<void(std::chrono::seconds)> bekle = [](std::chrono::seconds sure) {
    std::this_thread::sleep_for(sure);
  };
};

// One check: GETs VERSIYON_URL and, when the answer is status 200 with a
// JSON object whose string `version` differs from MEVCUT_SURUM and whose
// string `download_url` is an absolute http or https address, asks whether
// to open the download page. On Yes opens it and ends the process with
// status 0, whatever the opening reported. Any failure on the way ends the
// check in silence; never throws.
void tek_kontrol(const surum_kontrolu_islevleri& islevler);

// The checker's loop: a check, then KONTROL_ARALIGI of sleep, for ever.
// Only a throwing `bekle` (in tests) leaves it.
[[noreturn]] void kontrol_dongusu(const surum_kontrolu_islevleri& islevler);

// The whole body of the checker's background thread, with the real network,
// question, browser, exit and clock. Never returns.
[[noreturn]] void surum_kontrolu();

}  // namespace app

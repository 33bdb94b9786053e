// The update document as the server might send it, any bytes: the check
// never throws or crashes, and it offers a download only for another
// version at an address that the download rule lets through, opening it and
// ending the program after a Yes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "adres/adres.hpp"
#include "app/app.hpp"
#include "app/surum_kontrolu.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut) {
  const std::string govde(reinterpret_cast<const char*>(veri), boyut);
  bool soruldu = false, cikildi = false;
  std::string acilan;
  bool acildi = false;

  app::surum_kontrolu_islevleri f;
  f.https_getir = [&](const std::string&) { return platform::https_yaniti{200, govde}; };
  f.evet_hayir_sor = [&](const std::string&, const std::string&) {
    soruldu = true;
    return true;
  };
  f.adres_ac = [&](const std::string& adres) {
    acilan = adres;
    acildi = true;
    return true;
  };
  f.cik = [&](int durum) {
    if (durum != 0 || !acildi) std::abort();
    cikildi = true;
  };
  f.bekle = [](std::chrono::seconds) { std::abort(); };
  app::tek_kontrol(f);

  if (acildi != soruldu || cikildi != soruldu) std::abort();
  if (acildi) {
    if (!adres::indirme_adresi_olabilir_mi(acilan)) std::abort();
    // What was offered is what the document said, and another version.
    const nlohmann::json belge = nlohmann::json::parse(govde);
    if (belge.at("download_url").get<std::string>() != acilan) std::abort();
    if (belge.at("version").get<std::string>() == app::MEVCUT_SURUM) std::abort();
  }
  // The download rule alone on the same bytes.
  if (adres::indirme_adresi_olabilir_mi(govde) && adres::sunucu_adi(govde).empty()) std::abort();
  return 0;
}

#include "app/surum_kontrolu.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "adres/adres.hpp"
#include "app/app.hpp"

namespace app {
namespace {

// What the update server offers when it offers something usable.
struct guncelleme {
  std::string surum;
  std::string indirme_adresi;
};

// Reads the server's answer. Nothing is offered unless it is exactly status
// 200 with a JSON object holding the string members `version` and
// `download_url`, the version differs from ours as text (no ordering of
// version numbers: any difference is an offer) and the address is a web
// address. Throws when the body is not JSON.
std::optional<guncelleme> sunulan_guncelleme(const platform::https_yaniti& yanit) {
  if (yanit.durum_kodu != 200) return std::nullopt;
  const nlohmann::json belge = nlohmann::json::parse(yanit.govde);
  if (!belge.is_object()) return std::nullopt;
  auto surum = belge.find("version");
  auto adres = belge.find("download_url");
  if (surum == belge.end() || !surum->is_string()) return std::nullopt;
  if (adres == belge.end() || !adres->is_string()) return std::nullopt;

  guncelleme g{surum->get<std::string>(), adres->get<std::string>()};
  if (g.surum == MEVCUT_SURUM || !adres::indirme_adresi_olabilir_mi(g.indirme_adresi)) return std::nullopt;
  return g;
}

std::string soru_metni(const std::string& sunulan_surum) {
  return "Yeni bir sürüm (v" + sunulan_surum + ") mevcut.\nŞu anki sürümünüz: v" + MEVCUT_SURUM +
         "\n\nİndirmek için web sayfasını açmak ister misiniz?";
}

}  // namespace

void tek_kontrol(const surum_kontrolu_islevleri& islevler) {
  try {
    std::optional<guncelleme> g = sunulan_guncelleme(islevler.https_getir(VERSIYON_URL));
    if (!g) return;
    if (!islevler.evet_hayir_sor(GUNCELLEME_BASLIGI, soru_metni(g->surum))) return;
    // The user chose the new version, and the program ends for it whatever
    // the opener reports: that only says whether the opener started.
    islevler.adres_ac(g->indirme_adresi);
    islevler.cik(0);
  } catch (...) {
    // A check that fails is one check fewer, nothing more: the next follows
    // after the pause, and the user, busy with the page, is not told.
  }
}

void kontrol_dongusu(const surum_kontrolu_islevleri& islevler) {
  for (;;) {
    tek_kontrol(islevler);
    islevler.bekle(KONTROL_ARALIGI);
  }
}

void surum_kontrolu() { kontrol_dongusu(surum_kontrolu_islevleri{}); }

}  // namespace app

/*
 * Builds the JSON text for the page's script from the scraper's column table and limits; one pass
 * over the columns fills both arrays, so entries at the same index in "alanlar" and
 * "dosya_basliklari" describe the same column.
 */
#include "app/sayfa_verisi.hpp"

#include <nlohmann/json.hpp>

#include "scraper/scraper.hpp"

namespace app::ic {

std::string sayfa_verisi() {
  nlohmann::json alanlar = nlohmann::json::array(), basliklar = nlohmann::json::array();
  for (const auto& s : scraper::FIRMA_SUTUNLARI) {
    alanlar.push_back(s.alan);
    basliklar.push_back(s.dosya_basligi);
  }
  return nlohmann::json{{"alanlar", alanlar},
                        {"dosya_basliklari", basliklar},
                        {"ilk_bekleme_ms", scraper::ILK_BEKLEME.count()},
                        {"tiklama_beklemesi_ms", scraper::TIKLAMA_BEKLEMESI.count()},
                        {"en_cok_ilan", scraper::EN_COK_ILAN}}
      .dump();
}

}  // namespace app::ic

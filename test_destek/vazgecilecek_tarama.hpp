#pragma once
// The finder's settings for a search on the stand-in Google Maps site that
// only giving it up ends in time: its first pause is longer than any test or
// round waits.

#include <atomic>
#include <chrono>
#include <functional>
#include <utility>

#include "scraper/scraper.hpp"
#include "test_destek/chromium.hpp"
#include "test_destek/deneme_sitesi.hpp"

namespace test_destek {

// `yuklendi` is set once the search's page has loaded, the moment from which
// the search is waiting and may be given up.
inline scraper::tarama_ayarlari vazgecilecek_tarama(const deneme_sitesi& site,
                                                    std::function<bool()> vazgecildi_mi,
                                                    std::atomic<bool>& yuklendi) {
  scraper::tarama_ayarlari t;
  t.site_adresi = site.adres();
  t.tarayici_yolu = chromium_yolu();
  t.ilk_bekleme = std::chrono::minutes(2);
  t.onay_sunucusu_on_eki = "consent.localhost";
  t.vazgecildi_mi = std::move(vazgecildi_mi);
  t.asama_bildirimi = [&yuklendi](scraper::tarama_asamasi asama) {
    if (asama == scraper::tarama_asamasi::sayfa_yuklendi) yuklendi = true;
  };
  return t;
}

}  // namespace test_destek

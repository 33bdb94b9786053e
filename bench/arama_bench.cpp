// How long one search takes beyond its fixed pauses: 15 listings on the
// stand-in site, both pauses zero, run N times (argument, default 5). Prints
// one line per figure: the median search and the median share of launching
// Chromium, of loading the result page, of one listing and of closing.
// Between the searches it times Chromium's own floor for the same work:
// launch, one navigation to the same result page, all 15 clicks and reads
// in one evaluation, close; and prints the search against it.
//
//   arama_bench [N]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/konsol.hpp"
#include "platform/surec.hpp"
#include "scraper/scraper.hpp"
#include "tarayici/tarayici.hpp"
#include "test_destek/deneme_sitesi.hpp"

namespace {

using saat = std::chrono::steady_clock;

constexpr int VARSAYILAN_TUR = 5;
constexpr size_t ILAN_SAYISI = 15;

struct olcum {
  // ms; ilan: one listing; kapanis: closing the browser and stopping the
  // driver, with what little the scraper does itself.
  double toplam = 0, acilis = 0, gezinme = 0, ilan = 0, kapanis = 0;
};

double ms(saat::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double medyan(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "<ad>: medyan <ms> ms (%<share of the search>)" for one stage.
void asama_satiri(const std::string& ad, const std::vector<double>& sureler,
                  const std::vector<double>& paylar) {
  char tampon[128];
  std::snprintf(tampon, sizeof tampon, ": medyan %.1f ms (%%%.1f)", medyan(sureler), medyan(paylar));
  platform::satir_yaz(ad + tampon);
}

// One search with its own lines sent to /dev/null, timed at each stage.
bool bir_arama(scraper::tarama_ayarlari ayarlar, olcum& o) {
  saat::time_point acildi{}, yuklendi{}, son_ilan{};
  size_t ilanlar = 0;
  ayarlar.asama_bildirimi = [&](scraper::tarama_asamasi a) {
    switch (a) {
      case scraper::tarama_asamasi::tarayici_acildi:
        acildi = saat::now();
        break;
      case scraper::tarama_asamasi::sayfa_yuklendi:
        yuklendi = saat::now();
        break;
      case scraper::tarama_asamasi::ilan_bitti:
        son_ilan = saat::now();
        ++ilanlar;
        break;
    }
  };
  int eski = ::dup(STDOUT_FILENO);
  int bos = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(bos, STDOUT_FILENO);
  ::close(bos);
  const saat::time_point basla = saat::now();
  std::vector<scraper::firma_kaydi> kayitlar = scraper::google_maps_bot("fırın", "onbes", ayarlar);
  const saat::time_point bitti = saat::now();
  ::dup2(eski, STDOUT_FILENO);
  ::close(eski);
  if (kayitlar.size() != ILAN_SAYISI || ilanlar != ILAN_SAYISI) return false;
  o.toplam = ms(bitti - basla);
  o.acilis = ms(acildi - basla);
  o.gezinme = ms(yuklendi - acildi);
  o.ilan = ms(son_ilan - yuklendi) / ILAN_SAYISI;
  o.kapanis = ms(bitti - son_ilan);
  return true;
}

// The 15 listings clicked and read inside the page: what no driver can
// undercut, since it takes one exchange for them all.
const char* const TABAN_BETIGI = R"js((() => {
  const ilanlar = Array.from(document.querySelectorAll('a[href*="/maps/place/"]')).slice(0, 15);
  return ilanlar.map(a => {
    const isim = a.getAttribute('aria-label');
    a.click();
    const t = document.querySelector('button[data-item-id^="phone"]');
    return [isim, t ? t.getAttribute('aria-label') : null, location.href];
  }).filter(k => k[1] !== null).length;
})())js";

// Chromium's floor, in ms; negative when it did not read the 15 listings.
double taban(const std::string& site_adresi) {
  const saat::time_point basla = saat::now();
  tarayici::surucu surucu;
  surucu.baslat(scraper::tarayici_bul(platform::kaynak_klasoru()));
  tarayici::sayfa sayfa = surucu.yeni_sayfa();
  sayfa.git(scraper::arama_adresi("fırın", "onbes", site_adresi), scraper::GEZINME_ZAMAN_ASIMI);
  const bool tamam = sayfa.degerlendir(TABAN_BETIGI) == std::to_string(ILAN_SAYISI);
  surucu.kapat();
  return tamam ? ms(saat::now() - basla) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int tur = argc > 1 ? std::atoi(argv[1]) : VARSAYILAN_TUR;
  if (tur < 1) {
    platform::hata_satiri_yaz("kullanım: arama_bench [N]  (N >= 1)");
    return 2;
  }
  test_destek::deneme_sitesi site;
  scraper::tarama_ayarlari ayarlar;
  ayarlar.site_adresi = site.adres();
  ayarlar.ilk_bekleme = std::chrono::milliseconds(0);
  ayarlar.tiklama_beklemesi = std::chrono::milliseconds(0);

  std::vector<double> toplam, acilis, gezinme, ilan, kapanis;
  std::vector<double> acilis_payi, gezinme_payi, ilan_payi, kapanis_payi, tabanlar;
  for (int i = 0; i < tur; ++i) {
    const double t = taban(site.adres());
    if (t < 0) {
      platform::hata_satiri_yaz("taban " + std::to_string(i + 1) + ": 15 ilan okunmadı");
      return 1;
    }
    tabanlar.push_back(t);
    olcum o;
    if (!bir_arama(ayarlar, o)) {
      platform::hata_satiri_yaz("arama " + std::to_string(i + 1) + ": 15 kayıt gelmedi");
      return 1;
    }
    toplam.push_back(o.toplam);
    acilis.push_back(o.acilis);
    gezinme.push_back(o.gezinme);
    ilan.push_back(o.ilan);
    acilis_payi.push_back(o.acilis / o.toplam * 100);
    gezinme_payi.push_back(o.gezinme / o.toplam * 100);
    ilan_payi.push_back(o.ilan / o.toplam * 100);
    kapanis.push_back(o.kapanis);
    kapanis_payi.push_back(o.kapanis / o.toplam * 100);
  }
  char tampon[128];
  // The best run too: on a machine busy with other work the median moves
  // with the load, the best much less.
  std::snprintf(tampon, sizeof tampon, "arama (%d tur, 15 ilan, beklemesiz): medyan %.1f ms, en iyi %.1f ms",
                tur, medyan(toplam), *std::min_element(toplam.begin(), toplam.end()));
  platform::satir_yaz(tampon);
  asama_satiri("Chromium açılışı", acilis, acilis_payi);
  asama_satiri("sonuç sayfası yüklemesi", gezinme, gezinme_payi);
  asama_satiri("ilan başına", ilan, ilan_payi);
  asama_satiri("kapanış", kapanis, kapanis_payi);
  const double en_iyi_taban = *std::min_element(tabanlar.begin(), tabanlar.end());
  std::snprintf(tampon, sizeof tampon,
                "Chromium tabanı (açılış, tek gezinme, 15 tıklama tek betikte, kapanış): medyan %.1f ms, en "
                "iyi %.1f ms",
                medyan(tabanlar), en_iyi_taban);
  platform::satir_yaz(tampon);
  std::snprintf(tampon, sizeof tampon, "arama / taban: medyanlar %.2f x, en iyiler %.2f x",
                medyan(toplam) / medyan(tabanlar),
                *std::min_element(toplam.begin(), toplam.end()) / en_iyi_taban);
  platform::satir_yaz(tampon);
  return 0;
}

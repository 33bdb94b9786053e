// What Chromium holds during a search: 15 listings on the stand-in site,
// both pauses zero, run N times (argument, default 5). When the last listing
// is done, with the browser still open, its processes (every descendant of
// this program; the site runs on threads of ours) are counted and the
// proportional share of anonymous and shared memory of each summed from
// /proc/<pid>/smaps_rollup, and the processor time they have spent so far.
// Prints the medians.
//
//   tarayici_bellek [N]

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/konsol.hpp"
#include "scraper/scraper.hpp"
#include "test_destek/deneme_sitesi.hpp"
#include "test_destek/konsol_yakalayici.hpp"
#include "test_destek/surec_gozcusu.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int VARSAYILAN_TUR = 5;
constexpr size_t ILAN_SAYISI = 15;

// Every process that descends from this one.
std::vector<int> torunlar() {
  std::map<int, std::vector<int>> cocuklari;
  std::error_code ec;
  for (fs::directory_iterator g("/proc", ec), son; !ec && g != son; g.increment(ec)) {
    const std::string ad = g->path().filename().string();
    if (ad.empty() || ad.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = test_destek::proc_oku("/proc/" + ad + "/stat");
    const size_t kapanis = stat.rfind(')');
    if (kapanis == std::string::npos) continue;
    std::istringstream alanlar(stat.substr(kapanis + 1));
    char durum = 0;
    int ebeveyn = 0;
    if (alanlar >> durum >> ebeveyn && durum != 'Z') cocuklari[ebeveyn].push_back(std::stoi(ad));
  }
  std::vector<int> bulunan, kuyruk = {static_cast<int>(::getpid())};
  while (!kuyruk.empty()) {
    const int ust = kuyruk.back();
    kuyruk.pop_back();
    for (int c : cocuklari[ust]) {
      bulunan.push_back(c);
      kuyruk.push_back(c);
    }
  }
  return bulunan;
}

// A "Name:   1234 kB" field of smaps_rollup, in kB; 0 when missing.
double alan_kb(const std::string& metin, const std::string& ad) {
  const size_t yer = metin.find("\n" + ad + ":");
  if (yer == std::string::npos) return 0;
  return std::strtod(metin.c_str() + yer + ad.size() + 2, nullptr);
}

struct olcum {
  double surec = 0, anon_mb = 0, shmem_mb = 0, islemci_ms = 0;
};

double medyan(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The processor time process `pid` and its reaped children have spent, in
// ms (fields 14 to 17 of its stat).
double islemci_ms(int pid) {
  const std::string stat = test_destek::proc_oku("/proc/" + std::to_string(pid) + "/stat");
  const size_t kapanis = stat.rfind(')');
  if (kapanis == std::string::npos) return 0;
  std::istringstream alanlar(stat.substr(kapanis + 1));
  std::string alan;
  double tik = 0;
  for (int i = 3; i <= 17 && alanlar >> alan; ++i) {
    if (i >= 14) tik += std::strtod(alan.c_str(), nullptr);
  }
  return tik * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

bool bir_arama(scraper::tarama_ayarlari ayarlar, olcum& o) {
  size_t ilanlar = 0;
  ayarlar.asama_bildirimi = [&](scraper::tarama_asamasi a) {
    if (a != scraper::tarama_asamasi::ilan_bitti || ++ilanlar != ILAN_SAYISI) return;
    for (int pid : torunlar()) {
      const std::string rollup = test_destek::proc_oku("/proc/" + std::to_string(pid) + "/smaps_rollup");
      if (rollup.empty()) continue;
      o.surec += 1;
      o.anon_mb += alan_kb(rollup, "Pss_Anon") / 1024.0;
      o.shmem_mb += alan_kb(rollup, "Pss_Shmem") / 1024.0;
      o.islemci_ms += islemci_ms(pid);
    }
  };
  // The search's own lines stay off the figures.
  test_destek::konsol_yakalayici sessiz;
  const size_t kayit = scraper::google_maps_bot("fırın", "onbes", ayarlar).size();
  sessiz.metin();
  return kayit == ILAN_SAYISI && ilanlar == ILAN_SAYISI;
}

}  // namespace

int main(int argc, char** argv) {
  const int tur = argc > 1 ? std::atoi(argv[1]) : VARSAYILAN_TUR;
  if (tur < 1) {
    platform::hata_satiri_yaz("kullanım: tarayici_bellek [N]  (N >= 1)");
    return 2;
  }
  test_destek::deneme_sitesi site;
  scraper::tarama_ayarlari ayarlar;
  ayarlar.site_adresi = site.adres();
  ayarlar.ilk_bekleme = std::chrono::milliseconds(0);
  ayarlar.tiklama_beklemesi = std::chrono::milliseconds(0);

  std::vector<double> surec, toplam, anon, shmem, islemci;
  for (int i = 0; i < tur; ++i) {
    olcum o;
    if (!bir_arama(ayarlar, o)) {
      platform::hata_satiri_yaz("arama " + std::to_string(i + 1) + ": 15 kayıt gelmedi");
      return 1;
    }
    surec.push_back(o.surec);
    toplam.push_back(o.anon_mb + o.shmem_mb);
    anon.push_back(o.anon_mb);
    shmem.push_back(o.shmem_mb);
    islemci.push_back(o.islemci_ms);
  }
  char tampon[200];
  std::snprintf(tampon, sizeof tampon, "Chromium (%d arama, 15. ilandan sonra): medyan %.0f süreç", tur,
                medyan(surec));
  platform::satir_yaz(tampon);
  std::snprintf(tampon, sizeof tampon, "Anon+Shmem PSS: medyan %.1f MB (Anon %.1f MB, Shmem %.1f MB)",
                medyan(toplam), medyan(anon), medyan(shmem));
  platform::satir_yaz(tampon);
  std::snprintf(tampon, sizeof tampon, "Chromium işlemci zamanı (15. ilana kadar): medyan %.0f ms",
                medyan(islemci));
  platform::satir_yaz(tampon);
  return 0;
}

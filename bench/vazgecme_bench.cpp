// How soon the server notices a client that has gone: one whose search
// waits for a place (the time until the place in line is given up) and one
// whose search runs in Chromium against the stand-in Maps site (the time
// until the finder has ended, its browser closed and its profile removed).
// The routes run in-process on a loopback port of their own. Prints the
// median and the largest of N rounds of each.
//
//   vazgecme_bench [N]

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "platform/konsol.hpp"
#include "scraper/scraper.hpp"
#include "test_destek/bekle.hpp"
#include "test_destek/deneme_sitesi.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/vazgecilecek_tarama.hpp"
#include "test_destek/yerel_sunucu.hpp"

namespace {

namespace fs = std::filesystem;
using saat = std::chrono::steady_clock;

double ms(saat::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void satir(const char* ne, std::vector<double> sureler) {
  std::sort(sureler.begin(), sureler.end());
  char tampon[200];
  std::snprintf(tampon, sizeof tampon, "%s: medyan %.0f ms, en çok %.0f ms (%zu tur)", ne,
                sureler[sureler.size() / 2], sureler.back(), sureler.size());
  platform::satir_yaz(tampon);
}

// The routes with two searches that hold their places until let go (names
// beginning "tut") and the real finder for the others, whose first pause is
// longer than any round.
class sunucu {
 public:
  explicit sunucu(const fs::path& sablonlar) {
    app::uygulama_ayarlari a;
    a.sablon_klasoru = sablonlar;
    a.urun_oner = [](const std::string&) { return std::vector<urun_zeka::urun_onerisi>{}; };
    a.sira_bildirimi = [this](size_t, size_t bekleyen) {
      std::lock_guard<std::mutex> k(kilit_);
      bekleyen_ = bekleyen;
      kosul_.notify_all();
    };
    a.vazgecilebilir_isletme_ara = [this](const std::string& sektor, const std::string& lokasyon,
                                          const std::function<bool()>& vazgecildi_mi) {
      if (sektor.starts_with("tut")) {
        std::unique_lock<std::mutex> k(kilit_);
        ++tutulan_;
        kosul_.notify_all();
        kosul_.wait(k, [this] { return birak_; });
        --tutulan_;
        return scraper::biten_arama({});
      }
      const scraper::tarama_ayarlari t = test_destek::vazgecilecek_tarama(site_, vazgecildi_mi, yuklendi_);
      scraper::arama_sonucu s = scraper::isletme_ara(sektor, lokasyon, t);
      bitis_ = saat::now();
      bitti_ = true;
      return s;
    };
    port_ = dinleyici_.bagla();
    a.port = port_;
    app::rotalari_kur(sunucu_, a);
    dinleyici_.baslat();
  }
  ~sunucu() {
    {
      std::lock_guard<std::mutex> k(kilit_);
      birak_ = true;
    }
    kosul_.notify_all();
    dinleyici_.durdur();
  }

  template <class F>
  bool bekle(F kosul) {
    std::unique_lock<std::mutex> k(kilit_);
    return kosul_.wait_for(k, std::chrono::seconds(60), kosul);
  }

  httplib::Server sunucu_;
  test_destek::deneme_sitesi site_;
  test_destek::yerel_sunucu dinleyici_{sunucu_};
  int port_ = 0;
  std::mutex kilit_;
  std::condition_variable kosul_;
  size_t bekleyen_ = 0;
  int tutulan_ = 0;
  bool birak_ = false;
  std::atomic<bool> yuklendi_{false}, bitti_{false};
  saat::time_point bitis_;
};

void cik(const char* neden) {
  platform::hata_satiri_yaz(neden);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const int tur = argc > 1 ? std::atoi(argv[1]) : 10;
  if (tur < 1) {
    platform::hata_satiri_yaz("kullanım: vazgecme_bench [N]  (N >= 1)");
    return 2;
  }
  test_destek::gecici_klasor sablonlar("dorvek_vazgecme_bench_");
  fs::copy_file(fs::path(DORVEK_SABLONLAR) / "index.html", sablonlar.yol() / "index.html");
  const std::string form = "application/x-www-form-urlencoded";

  std::vector<double> sirada, calisirken;
  {
    sunucu s(sablonlar.yol());
    // Both places held for the whole of the queued rounds.
    std::vector<std::thread> tutanlar;
    tutanlar.reserve(2);
    for (int i = 0; i < 2; ++i) {
      tutanlar.emplace_back([&s, &form, i] {
        httplib::Client c("127.0.0.1", s.port_);
        c.set_read_timeout(std::chrono::minutes(10));
        c.Post("/", "sektor=tut" + std::to_string(i) + "&il_ilce=x", form);
      });
    }
    if (!s.bekle([&] { return s.tutulan_ == 2; })) cik("iki arama yer tutmadı");
    for (int i = 0; i < tur; ++i) {
      httplib::Client c("127.0.0.1", s.port_);
      std::thread t([&] { c.Post("/", "sektor=sirada&il_ilce=x", form); });
      if (!s.bekle([&] { return s.bekleyen_ == 1; })) cik("arama sıraya girmedi");
      const auto bas = saat::now();
      c.stop();
      if (!s.bekle([&] { return s.bekleyen_ == 0; })) cik("sıradaki yer bırakılmadı");
      sirada.push_back(ms(saat::now() - bas));
      t.join();
    }
    {
      std::lock_guard<std::mutex> k(s.kilit_);
      s.birak_ = true;
    }
    s.kosul_.notify_all();
    for (auto& t : tutanlar) t.join();

    for (int i = 0; i < tur; ++i) {
      s.yuklendi_ = false;
      s.bitti_ = false;
      httplib::Client c("127.0.0.1", s.port_);
      c.set_read_timeout(std::chrono::minutes(5));
      std::thread t([&] { c.Post("/", "sektor=kuaför&il_ilce=liste", form); });
      if (!test_destek::bekle([&] { return s.yuklendi_.load(); }, std::chrono::seconds(60)))
        cik("arama sayfası yüklenmedi");
      const auto bas = saat::now();
      c.stop();
      if (!test_destek::bekle([&] { return s.bitti_.load(); }, std::chrono::seconds(60)))
        cik("çalışan arama bitmedi");
      calisirken.push_back(ms(s.bitis_ - bas));
      t.join();
    }
  }
  satir("sırada bekleyen aramanın istemcisi gitti, yeri bırakıldı", sirada);
  satir("çalışan aramanın istemcisi gitti, arama bitti (tarayıcı kapandı, profil silindi)", calisirken);
  return 0;
}

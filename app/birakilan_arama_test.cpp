// A search that nobody waits for any more, end to end: the real routes on a
// loopback port of their own, the real finder against the stand-in Google
// Maps site in Chromium, and a client that goes while its search runs.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "scraper/scraper.hpp"
#include "test_destek/bekle.hpp"
#include "test_destek/deneme_sitesi.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/surec_gozcusu.hpp"
#include "test_destek/vazgecilecek_tarama.hpp"
#include "test_destek/yerel_sunucu.hpp"

namespace {

namespace fs = std::filesystem;

// The search's first pause is longer than the test waits, so only the
// client's going can end it in time.
class app_birakilan_arama : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(DORVEK_SABLONLAR) / "index.html", sablonlar_.yol() / "index.html");
    port_ = dinleyici_.bagla();
    ASSERT_GT(port_, 0);
    app::uygulama_ayarlari a;
    a.sablon_klasoru = sablonlar_.yol();
    a.port = port_;
    a.urun_oner = [](const std::string&) { return std::vector<urun_zeka::urun_onerisi>{}; };
    a.vazgecilebilir_isletme_ara = [this](const std::string& sektor, const std::string& lokasyon,
                                          const std::function<bool()>& vazgecildi_mi) {
      const scraper::tarama_ayarlari t = test_destek::vazgecilecek_tarama(site_, vazgecildi_mi, yuklendi_);
      scraper::arama_sonucu sonuc = scraper::isletme_ara(sektor, lokasyon, t);
      durum_ = sonuc.durum;
      bitti_ = true;
      return sonuc;
    };
    app::rotalari_kur(sunucu_, a);
    dinleyici_.baslat();
  }

  void TearDown() override {
    dinleyici_.durdur();
    EXPECT_EQ(gozcu_.kalintilar(), std::vector<std::string>{});
  }

  // Made first, so that it sees every browser of the test.
  test_destek::surec_gozcusu gozcu_;
  test_destek::deneme_sitesi site_;
  test_destek::gecici_klasor sablonlar_{"dorvek_birakilan_arama_"};
  httplib::Server sunucu_;
  test_destek::yerel_sunucu dinleyici_{sunucu_};
  int port_ = 0;
  std::atomic<bool> yuklendi_{false}, bitti_{false};
  std::atomic<scraper::arama_durumu> durum_{scraper::arama_durumu::bulundu};
};

TEST_F(app_birakilan_arama, istemcisi_giden_arama_biter_ve_tarayicisi_kapanir) {
  httplib::Client giden("127.0.0.1", port_);
  giden.set_read_timeout(std::chrono::minutes(5));
  std::thread is(
      [&] { giden.Post("/", "sektor=kuaför&il_ilce=liste", "application/x-www-form-urlencoded"); });
  ASSERT_TRUE(test_destek::bekle([&] { return yuklendi_.load(); }, std::chrono::seconds(60)));
  giden.stop();  // the rep reloaded the page
  is.join();
  EXPECT_TRUE(test_destek::bekle([&] { return bitti_.load(); }, std::chrono::seconds(60)))
      << "the search ran on for nobody";
  EXPECT_EQ(durum_.load(), scraper::arama_durumu::diger);
  // The one search, and nothing asked of the site after the client went.
  const std::vector<std::string> istekler = site_.istekler();
  EXPECT_EQ(std::count_if(istekler.begin(), istekler.end(),
                          [](const std::string& i) { return i.find("/maps/search/") != std::string::npos; }),
            1);
}

}  // namespace

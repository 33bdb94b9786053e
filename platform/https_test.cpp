#include "platform/https.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

#include "platform/hata.hpp"
#include "test_destek/https_test_ortami.hpp"

namespace platform {
namespace {

using test_destek::arka_plan_sunucusu;

const char* const BELGE = R"({"version": "2.0", "download_url": "https://guncelleme.dorvek.invalid/indir/"})";

class https : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { internet_modulunu_hazirla(); }

  // Only the test authority is trusted: a server from any other passes no
  // check, whatever the machine's own store holds.
  https_secenekleri secenekler() const {
    https_secenekleri s;
    s.ca_dosyasi = sertifikalar.ca_dosyasi();
    return s;
  }

  test_destek::test_sertifikalari sertifikalar;
};

TEST_F(https, belgeyi_durum_kodu_ve_govdesiyle_verir_ve_kendi_basligimizi_eklemez) {
  arka_plan_sunucusu sunucu(sertifikalar.guvenilen());
  std::set<std::string> basliklar;
  sunucu.sunucu().Get("/api/version.json", [&](const httplib::Request& istek, httplib::Response& yanit) {
    for (const auto& [ad, deger] : istek.headers) {
      // cpp-httplib's own entries about the connection, not sent by the client
      if (!ad.starts_with("REMOTE_") && !ad.starts_with("LOCAL_")) basliklar.insert(ad);
    }
    yanit.set_content(BELGE, "application/json");
  });
  sunucu.sunucu().Get("/yok", [](const httplib::Request&, httplib::Response& yanit) {
    yanit.status = 404;
    yanit.set_content("bulunamadı", "text/plain");
  });
  sunucu.baslat();

  https_yaniti belge = https_getir(sunucu.adres("/api/version.json"), secenekler());
  EXPECT_EQ(belge.durum_kodu, 200);
  EXPECT_EQ(belge.govde, BELGE);
  EXPECT_EQ(basliklar, (std::set<std::string>{"Host", "Accept"}));

  https_yaniti yok = https_getir(sunucu.adres("/yok"), secenekler());
  EXPECT_EQ(yok.durum_kodu, 404);
  EXPECT_EQ(yok.govde, "bulunamadı");
}

TEST_F(https, https_yonlendirmesini_izler_donguyu_keser) {
  arka_plan_sunucusu sunucu(sertifikalar.guvenilen());
  sunucu.sunucu().Get("/api/version.json", [](const httplib::Request&, httplib::Response& yanit) {
    yanit.set_content(BELGE, "application/json");
  });
  sunucu.sunucu().Get("/eski", [&](const httplib::Request&, httplib::Response& yanit) {
    yanit.set_redirect(sunucu.adres("/api/version.json"), 301);
  });
  std::atomic<int> dongu_istekleri = 0;
  sunucu.sunucu().Get("/dongu", [&](const httplib::Request&, httplib::Response& yanit) {
    ++dongu_istekleri;
    yanit.set_redirect("/dongu", 302);
  });
  sunucu.baslat();

  https_yaniti yanit = https_getir(sunucu.adres("/eski"), secenekler());
  EXPECT_EQ(yanit.durum_kodu, 200);
  EXPECT_EQ(yanit.govde, BELGE);

  // Left alone, libcurl would go round thousands of times, until the
  // headers it keeps reach its own limit; we give up after ten redirects.
  EXPECT_THROW(https_getir(sunucu.adres("/dongu"), secenekler()), hata);
  EXPECT_LE(dongu_istekleri, 11);
}

// Over plain http anyone on the path could answer, so neither the address
// itself nor a redirect may lead there; the http server must never be asked.
TEST_F(https, duz_httpye_ne_dogrudan_ne_yonlendirmeyle_gider) {
  std::atomic<int> duz_istekler = 0;
  arka_plan_sunucusu duz;
  duz.sunucu().Get("/api/version.json", [&](const httplib::Request&, httplib::Response& yanit) {
    ++duz_istekler;
    yanit.set_content(BELGE, "application/json");
  });
  duz.baslat();

  arka_plan_sunucusu sunucu(sertifikalar.guvenilen());
  sunucu.sunucu().Get("/eski", [&](const httplib::Request&, httplib::Response& yanit) {
    yanit.set_redirect(duz.adres("/api/version.json"), 302);
  });
  sunucu.baslat();

  EXPECT_THROW(https_getir(sunucu.adres("/eski"), secenekler()), hata);
  EXPECT_THROW(https_getir(duz.adres("/api/version.json"), secenekler()), hata);
  EXPECT_EQ(duz_istekler, 0);
}

TEST_F(https, guvenilmeyen_veya_baska_ada_verilmis_sertifikayi_reddeder) {
  for (const test_destek::sertifika* s : {&sertifikalar.yabanci(), &sertifikalar.baska_ad()}) {
    SCOPED_TRACE(s->sertifika_dosyasi);
    arka_plan_sunucusu sunucu(*s);
    sunucu.sunucu().Get("/api/version.json", [](const httplib::Request&, httplib::Response& yanit) {
      yanit.set_content(BELGE, "application/json");
    });
    sunucu.baslat();
    EXPECT_THROW(https_getir(sunucu.adres("/api/version.json"), secenekler()), hata);
  }
}

struct govde_durumu {
  size_t boyut;
  bool parcali;  // sent in chunks, with no length announced beforehand
  bool kabul;
};

void PrintTo(const govde_durumu& d, std::ostream* os) {
  *os << d.boyut << (d.parcali ? "_parcali" : "_uzunluklu");
}

class https_govde_siniri : public https, public ::testing::WithParamInterface<govde_durumu> {};

TEST_P(https_govde_siniri, siniri_asan_govde_basarisiz_olur) {
  const govde_durumu d = GetParam();
  const std::string govde(d.boyut, 'x');
  arka_plan_sunucusu sunucu(sertifikalar.guvenilen());
  sunucu.sunucu().Get("/buyuk", [&](const httplib::Request&, httplib::Response& yanit) {
    if (!d.parcali) {
      yanit.set_content(govde, "application/json");
      return;
    }
    yanit.set_chunked_content_provider("application/json", [&](size_t gonderilen, httplib::DataSink& hedef) {
      size_t n = std::min<size_t>(4096, govde.size() - gonderilen);
      if (n == 0) {
        hedef.done();
      } else {
        hedef.write(govde.data() + gonderilen, n);
      }
      return true;
    });
  });
  sunucu.baslat();

  if (d.kabul) {
    EXPECT_EQ(https_getir(sunucu.adres("/buyuk"), secenekler()).govde.size(), d.boyut);
  } else {
    EXPECT_THROW(https_getir(sunucu.adres("/buyuk"), secenekler()), hata);
  }
}

INSTANTIATE_TEST_SUITE_P(siniri, https_govde_siniri,
                         ::testing::Values(govde_durumu{EN_BUYUK_GOVDE, false, true},
                                           govde_durumu{EN_BUYUK_GOVDE, true, true},
                                           govde_durumu{EN_BUYUK_GOVDE + 1, false, false},
                                           govde_durumu{EN_BUYUK_GOVDE + 1, true, false},
                                           govde_durumu{10 * EN_BUYUK_GOVDE, true, false}));

// Each of these would hang for ever without its own time-out; the other one
// is set far beyond any test's life, so only the one under test can end it.
TEST_F(https, baglanti_kurulup_hic_bir_sey_gelmezse_baglanti_zaman_asiminda_vazgecer) {
  test_destek::sessiz_dinleyici dinleyici;
  https_secenekleri s = secenekler();
  s.baglanti_zaman_asimi = std::chrono::seconds(1);
  s.bekleme_zaman_asimi = std::chrono::hours(1);
  EXPECT_THROW(https_getir(dinleyici.adres(), s), hata);
}

TEST_F(https, yanit_gelmezse_bekleme_zaman_asiminda_vazgecer) {
  // The handler holds its request until the test is over; the server cannot
  // stop while a handler runs, so it is let go before the server goes.
  std::mutex m;
  std::condition_variable cv;
  bool birak = false;
  arka_plan_sunucusu sunucu(sertifikalar.guvenilen());
  sunucu.sunucu().Get("/api/version.json", [&](const httplib::Request&, httplib::Response& yanit) {
    std::unique_lock kilit(m);
    cv.wait(kilit, [&] { return birak; });
    yanit.set_content(BELGE, "application/json");
  });
  sunucu.baslat();
  struct serbest_birakici {
    std::mutex& m;
    std::condition_variable& cv;
    bool& birak;
    ~serbest_birakici() {
      std::lock_guard kilit(m);
      birak = true;
      cv.notify_all();
    }
  } serbest{m, cv, birak};

  https_secenekleri s = secenekler();
  s.baglanti_zaman_asimi = std::chrono::hours(1);
  s.bekleme_zaman_asimi = std::chrono::seconds(1);
  EXPECT_THROW(https_getir(sunucu.adres("/api/version.json"), s), hata);
}

}  // namespace
}  // namespace platform

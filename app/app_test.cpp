// The web application in-process: the real routes on a loopback port of
// their own, with the finder, the recommender and the close control replaced
// by recorders.

#include "app/app.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "adres/adres.hpp"
#include "app/app_ic.hpp"
#include "app/arama_kapisi.hpp"
#include "platform/konsol.hpp"
#include "platform/surec.hpp"
#include "platform/tarayici_konumu.hpp"
#include "scraper/scraper.hpp"
#include "tarayici/tarayici.hpp"
#include "test_destek/bekle.hpp"
#include "test_destek/chromium.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/ham_istek.hpp"
#include "test_destek/konsol_yakalayici.hpp"
#include "test_destek/surec_gozcusu.hpp"
#include "test_destek/yerel_sunucu.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

struct cagri {
  std::string islev, sektor, lokasyon;
};

class app_sunucu : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(DORVEK_SABLONLAR) / "index.html", sablonlar_ / "index.html",
                  fs::copy_options::overwrite_existing);
    port_ = dinleyici_.bagla();
    ASSERT_GT(port_, 0);

    app::uygulama_ayarlari a;
    a.sablon_klasoru = sablonlar_;
    a.port = port_;
    a.urun_oner = [this](const std::string& sektor) {
      kaydet({"urun_oner", sektor, ""});
      if (oneri_hatasi_) throw std::runtime_error("gizli ayrinti");
      return std::vector<urun_zeka::urun_onerisi>{{"Kartvizit", "Kabartma Laklı"},
                                                  {"Islak Mendil", "Logolu & Alkollü"}};
    };
    a.isletme_ara = [this](const std::string& sektor, const std::string& lokasyon) {
      kaydet({"isletme_ara", sektor, lokasyon});
      if (bot_hatasi_ == 1) throw std::runtime_error("sürücü başlatılamadı");
      if (bot_hatasi_ == 2) throw 42;
      if (basarisiz_arama_) return *basarisiz_arama_;
      return scraper::biten_arama(firmalar_);
    };
    a.programi_kapat = [this] { kapatma_sayisi_++; };
    ayarlari_degistir(a);
    app::rotalari_kur(sunucu_, a);
    dinleyici_.baslat();
    istemci_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  }

  void TearDown() override { dinleyici_.durdur(); }

  // What a fixture of its own changes before the routes are set up.
  virtual void ayarlari_degistir(app::uygulama_ayarlari&) {}

  void kaydet(cagri c) {
    std::lock_guard<std::mutex> kilit(kilit_);
    cagrilar_.push_back(std::move(c));
  }

  std::vector<cagri> cagrilar() {
    std::lock_guard<std::mutex> kilit(kilit_);
    return cagrilar_;
  }

  httplib::Result gonder(const std::string& yontem, const std::string& yol, const std::string& govde = "",
                         const std::string& tur = "application/x-www-form-urlencoded",
                         httplib::Headers basliklar = {}) {
    httplib::Request istek;
    istek.method = yontem;
    istek.path = yol;
    istek.headers = std::move(basliklar);
    if (!govde.empty() || yontem == "POST") {
      istek.body = govde;
      istek.set_header("Content-Type", tur);
    }
    return istemci_->send(istek);
  }

  httplib::Server sunucu_;
  int port_ = 0;
  test_destek::gecici_klasor sablon_klasoru_{"dorvek_app_test_"};
  const fs::path sablonlar_ = sablon_klasoru_.yol();
  test_destek::yerel_sunucu dinleyici_{sunucu_};
  std::unique_ptr<httplib::Client> istemci_;
  std::mutex kilit_;
  std::vector<cagri> cagrilar_;
  std::vector<scraper::firma_kaydi> firmalar_;
  int bot_hatasi_ = 0;
  std::optional<scraper::arama_sonucu> basarisiz_arama_;
  bool oneri_hatasi_ = false;
  std::atomic<int> kapatma_sayisi_{0};
};

TEST_F(app_sunucu, duz_sayfa_surumu_gosterir_ve_hicbir_sey_calistirmaz) {
  test_destek::konsol_yakalayici konsol;
  for (const char* yol : {"/", "/?sektor=kebap&il_ilce=Fatih"}) {
    auto y = gonder("GET", yol);
    ASSERT_TRUE(y) << yol;
    EXPECT_EQ(y->status, 200);
    EXPECT_EQ(y->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_THAT(y->body, HasSubstr("Sürüm 1.0"));
    EXPECT_THAT(y->body, HasSubstr("<meta charset=\"utf-8\">"));
    EXPECT_THAT(y->body, HasSubstr("accept-charset=\"utf-8\""));
    EXPECT_THAT(y->body, Not(HasSubstr("Kabartma")));
  }
  EXPECT_TRUE(cagrilar().empty());
  EXPECT_EQ(konsol.metin(), "");
}

// The page goes to the browser on this machine: compressing it would only
// hold up its every load, a Chromium asks for brotli and gzip.
TEST_F(app_sunucu, sayfa_tarayici_sikistirma_istese_de_sikistirilmadan_uzunluguyla_gelir) {
  const std::pair<const char*, const char*> istekler[] = {{"GET", ""},
                                                          {"POST", "sektor=kebap&il_ilce=Fatih"}};
  for (const auto& [yontem, govde] : istekler) {
    auto y = gonder(yontem, "/", govde, "application/x-www-form-urlencoded",
                    {{"Accept-Encoding", "gzip, deflate, br, zstd"}});
    ASSERT_TRUE(y) << yontem;
    EXPECT_EQ(y->status, 200) << yontem;
    EXPECT_FALSE(y->has_header("Content-Encoding")) << yontem;
    EXPECT_EQ(y->get_header_value("Content-Length"), std::to_string(y->body.size())) << yontem;
    EXPECT_THAT(y->body, HasSubstr("Sürüm 1.0")) << yontem;
    EXPECT_THAT(y->body, HasSubstr("</html>")) << yontem;
  }
}

TEST_F(app_sunucu, arama_once_oneriye_sonra_bulucuya_degerleri_degistirmeden_sorar) {
  struct durum {
    std::string govde, sektor, lokasyon;
  };
  const durum durumlar[] = {
      {"sektor=kuaf%C3%B6r&il_ilce=Kad%C4%B1k%C3%B6y%2F%C4%B0stanbul", "kuaför", "Kadıköy/İstanbul"},
      {"sektor=+++&il_ilce=+Fatih+", "   ", " Fatih "},                             // blanks count, untrimmed
      {"il_ilce=%C4%B0ZM%C4%B0R&sektor=I%C5%9EIK&sektor=ikinci", "IŞIK", "İZMİR"},  // first value wins
  };
  for (const auto& d : durumlar) {
    cagrilar_.clear();
    auto y = gonder("POST", "/?sektor=sorgudan&il_ilce=sorgudan", d.govde);
    ASSERT_TRUE(y);
    EXPECT_EQ(y->status, 200);
    auto c = cagrilar();
    ASSERT_EQ(c.size(), 2u) << d.govde;
    EXPECT_EQ(c[0].islev, "urun_oner");
    EXPECT_EQ(c[0].sektor, d.sektor);
    EXPECT_EQ(c[1].islev, "isletme_ara");
    EXPECT_EQ(c[1].sektor, d.sektor);
    EXPECT_EQ(c[1].lokasyon, d.lokasyon);
    EXPECT_THAT(y->body, HasSubstr("Kabartma Laklı"));
  }
}

TEST_F(app_sunucu, cok_parcali_form_okunur) {
  const std::string sinir = "----dorvekSinir";
  const std::string govde =
      "--" + sinir + "\r\nContent-Disposition: form-data; name=\"sektor\"\r\n\r\neczane\r\n--" + sinir +
      "\r\nContent-Disposition: form-data; name=\"il_ilce\"\r\n\r\nÇankaya\r\n--" + sinir + "--\r\n";
  auto y = gonder("POST", "/", govde, "multipart/form-data; boundary=" + sinir);
  ASSERT_TRUE(y);
  EXPECT_EQ(y->status, 200);
  auto c = cagrilar();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1].sektor, "eczane");
  EXPECT_EQ(c[1].lokasyon, "Çankaya");
}

TEST_F(app_sunucu, eksik_form_arama_calistirmaz) {
  test_destek::konsol_yakalayici konsol;
  for (const char* govde :
       {"sektor=kebap", "il_ilce=Fatih", "sektor=&il_ilce=Fatih", "sektor=kebap&il_ilce=", ""}) {
    auto y = gonder("POST", "/?sektor=kebap&il_ilce=Fatih", govde);
    ASSERT_TRUE(y);
    EXPECT_EQ(y->status, 200) << govde;
    EXPECT_THAT(y->body, Not(HasSubstr("Kabartma"))) << govde;
  }
  EXPECT_TRUE(cagrilar().empty());
  EXPECT_EQ(konsol.metin(), "");
}

TEST_F(app_sunucu, bulucu_hatasi_tek_satir_yazar_ve_onerileri_korur) {
  const std::pair<int, std::string> durumlar[] = {{1, "Bot Hatası: sürücü başlatılamadı"},
                                                  {2, "Bot Hatası: açıklaması olmayan bir hata (tür: int)"}};
  for (const auto& [tur, satir] : durumlar) {
    bot_hatasi_ = tur;
    firmalar_ = {{"Gösterilmemeli", "-", "-", "-", "Potansiyel", "https://x/"}};
    test_destek::konsol_yakalayici konsol;
    auto y = gonder("POST", "/", "sektor=kebap&il_ilce=Fatih");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->status, 200);
    EXPECT_THAT(y->body, HasSubstr("Kabartma Laklı"));
    EXPECT_THAT(y->body, Not(HasSubstr("Gösterilmemeli")));
    EXPECT_EQ(konsol.metin(), satir + std::string(platform::SATIR_SONU));
  }
}

// The page is told how the search ended, and a failure is never shown as
// a search that found nothing.
TEST_F(app_sunucu, aramanin_sonucu_sayfada_durum_ve_turkce_mesaj_olur) {
  using scraper::arama_durumu;
  const std::string bos_metni = "Bu aramada işletme bulunamadı.";
  // The page's escaping of an apostrophe.
  auto kesme = [](std::string m) {
    for (size_t i; (i = m.find('\'')) != std::string::npos;) m.replace(i, 1, "&apos;");
    return m;
  };
  struct durum {
    const char* ad;
    std::optional<arama_durumu> hata;  // nullopt: the records below
    std::vector<scraper::firma_kaydi> firmalar;
    std::string ayrinti;
    const char* arama;
    std::vector<std::string> metinler;  // each in the answer
  };
  const durum durumlar[] = {
      {"bulundu",
       std::nullopt,
       {{"Kebapçı", "-", "-", "-", "Potansiyel", "https://maps.test/p"}},
       "",
       "tamam",
       {"Kebapçı"}},
      {"bulunamadı", std::nullopt, {}, "", "bos", {bos_metni, "başka bir yazımla"}},
      {"tarayıcı yok",
       arama_durumu::tarayici_yok,
       {},
       "Tarayıcı dosyaları paket içinde bulunamadı!",
       "hata",
       {kesme(std::string(">Arama yapılamadı: Chromium bulunamadı. ") + platform::tarayici_kurulum_ogudu() +
              "<")}},
      {"ulaşılamadı",
       arama_durumu::ulasilamadi,
       {},
       "Sayfa açılamadı: x (net::ERR_INTERNET_DISCONNECTED)",
       "hata",
       {">Arama yapılamadı: Google Maps&apos;e ulaşılamadı.", "İnternet bağlantınızı denetleyin"}},
      {"zamanında yüklenmedi",
       arama_durumu::zamaninda_yuklenmedi,
       {},
       "Sayfa yüklenirken zaman aşımı (60000 ms): x",
       "hata",
       {">Arama yapılamadı: Google Maps zamanında yüklenmedi.", "biraz bekleyip yeniden arayın"}},
      {"engellendi",
       arama_durumu::engellendi,
       {},
       "Google olağandışı trafik sayfasını gösterdi",
       "hata",
       {">Arama yapılamadı: Google bu bilgisayardan yapılan aramaları geçici olarak durdurdu.", "bekleyip"}},
      {"onay geçilemedi",
       arama_durumu::onay_gecilemedi,
       {},
       "Google onay sayfası yanıtlandı ama geçilemedi",
       "hata",
       {">Arama yapılamadı: Google&apos;ın çerez onayı sayfası geçilemedi."}},
      {"başka",
       arama_durumu::diger,
       {},
       "Öğe <b>kayıp</b> & \"x\"",
       "hata",
       {">Arama yapılamadı: Öğe &lt;b&gt;kayıp&lt;/b&gt; &amp; &quot;x&quot;<"}},
  };
  for (const durum& d : durumlar) {
    SCOPED_TRACE(d.ad);
    firmalar_ = d.firmalar;
    basarisiz_arama_.reset();
    if (d.hata) basarisiz_arama_ = scraper::arama_sonucu{{}, *d.hata, d.ayrinti};
    auto y = gonder("POST", "/", "sektor=kebap&il_ilce=Fatih");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->status, 200);
    EXPECT_THAT(y->body, HasSubstr(std::string("data-arama=\"") + d.arama + "\""));
    for (const std::string& m : d.metinler) EXPECT_THAT(y->body, HasSubstr(m));
    EXPECT_THAT(y->body, HasSubstr("Kabartma Laklı"));
    if (std::string(d.arama) != "bos") {
      EXPECT_THAT(y->body, Not(HasSubstr(bos_metni)));
    }
    if (std::string(d.arama) != "hata") {
      EXPECT_THAT(y->body, Not(HasSubstr("id=\"arama-hatasi\"")));
    }
  }
  basarisiz_arama_.reset();
  auto bos = gonder("GET", "/");
  ASSERT_TRUE(bos);
  EXPECT_THAT(bos->body, HasSubstr("data-arama=\"yok\""));
  EXPECT_THAT(bos->body, Not(HasSubstr(bos_metni)));
  // A failure that escapes the finder is a failed search too.
  bot_hatasi_ = 1;
  test_destek::konsol_yakalayici konsol;
  auto kacan = gonder("POST", "/", "sektor=kebap&il_ilce=Fatih");
  ASSERT_TRUE(kacan);
  EXPECT_THAT(kacan->body, HasSubstr("data-arama=\"hata\""));
  EXPECT_THAT(kacan->body, HasSubstr(">Arama yapılamadı: sürücü başlatılamadı<"));
}

TEST_F(app_sunucu, her_deger_kacislanir_ve_yalnizca_google_haritalari_link_olur) {
  const std::string kotu = "<script>alert(\"x\")</script>'&";
  firmalar_ = {
      {kotu + "ad", kotu + "puan", kotu + "tel", kotu + "mail", kotu + "durum",
       "https://www.google.com/maps/place/p?a=1&b=\"2\""},
      {"İkinci Firma", "-", "0212 555 00 00", "-", "Potansiyel", "javascript:alert(1)"},
      {"Üçüncü", "-", "-", "-", "Potansiyel", "HTTPS://Maps.Google.Com.Tr/buyuk"},
      // A listing whose page ended on our own close route.
      {"Dördüncü", "-", "-", "-", "Potansiyel", "http://127.0.0.1:5000/programi_kapat"},
  };
  auto y = gonder("POST", "/", "sektor=kebap&il_ilce=Fatih");
  ASSERT_TRUE(y);
  const std::string& s = y->body;
  EXPECT_THAT(s, Not(HasSubstr("<script>alert")));
  for (const char* alan : {"ad", "puan", "tel", "mail", "durum"}) {
    EXPECT_THAT(
        s, HasSubstr("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&apos;&amp;" + std::string(alan)));
  }
  EXPECT_THAT(s, HasSubstr("<a href=\"https://www.google.com/maps/place/p?a=1&amp;b=&quot;2&quot;\" "
                           "target=\"_blank\" rel=\"noopener noreferrer\">"));
  EXPECT_THAT(s, HasSubstr("<a href=\"HTTPS://Maps.Google.Com.Tr/buyuk\""));
  EXPECT_THAT(s, Not(HasSubstr("href=\"javascript:")));
  EXPECT_THAT(s, Not(HasSubstr("href=\"http://127.0.0.1")));
  EXPECT_THAT(s, HasSubstr(">javascript:alert(1)<"));                   // shown, as text
  EXPECT_THAT(s, HasSubstr(">http://127.0.0.1:5000/programi_kapat<"));  // likewise
  // Records keep their order.
  EXPECT_LT(s.find("İkinci Firma"), s.find("Üçüncü"));
}

TEST_F(app_sunucu, bilinmeyen_yollar_ve_yontemler_reddedilir) {
  const std::tuple<std::string, std::string, int> durumlar[] = {
      {"GET", "/yok", 404},
      {"POST", "/index.html", 404},
      {"PUT", "/", 405},
      {"DELETE", "/", 405},
      {"PATCH", "/", 405},
      {"OPTIONS", "/", 405},
      {"POST", "/programi_kapat", 405},
      {"HEAD", "/programi_kapat", 405},
      {"PUT", "/programi_kapat", 405},
      {"HEAD", "/", 200},
  };
  for (const auto& [yontem, yol, durum] : durumlar) {
    auto y = gonder(yontem, yol, yontem == "PUT" || yontem == "PATCH" ? "x=1" : "");
    ASSERT_TRUE(y) << yontem << " " << yol;
    EXPECT_EQ(y->status, durum) << yontem << " " << yol;
  }
  EXPECT_EQ(kapatma_sayisi_.load(), 0);
  EXPECT_TRUE(cagrilar().empty());
}

TEST_F(app_sunucu, baska_host_basligi_reddedilir) {
  const std::string bizim = std::to_string(port_);
  const std::pair<std::string, int> durumlar[] = {
      {"127.0.0.1:" + bizim, 200},    {"localhost:" + bizim, 200}, {"LOCALHOST:" + bizim, 200},
      {"evil.example:" + bizim, 403}, {"127.0.0.1:1", 403},        {"127.0.0.1", 403},
      {"evil.example", 403},
  };
  for (const auto& [host, durum] : durumlar) {
    for (const char* yol : {"/", "/programi_kapat", "/yok"}) {
      auto y = gonder("GET", yol, "", "", {{"Host", host}});
      ASSERT_TRUE(y);
      if (durum == 403) {
        EXPECT_EQ(y->status, 403) << host << " " << yol;
      }
    }
    auto y = gonder("POST", "/", "sektor=kebap&il_ilce=Fatih", "application/x-www-form-urlencoded",
                    {{"Host", host}});
    ASSERT_TRUE(y);
    EXPECT_EQ(y->status, durum) << host;
  }
  // Only the allowed hosts reached the search and the close control: three
  // searches, three closes.
  EXPECT_EQ(cagrilar().size(), 6u);
  EXPECT_EQ(kapatma_sayisi_.load(), 3);
}

TEST_F(app_sunucu, arama_ve_kapatma_yalnizca_kendi_sayfamizdan_olur) {
  const std::string bizim = "http://127.0.0.1:" + std::to_string(port_);
  struct durum {
    httplib::Headers basliklar;
    bool arama, kapatma;
  };
  const durum durumlar[] = {
      {{}, true, true},  // curl and scripts on this machine
      {{{"Sec-Fetch-Site", "same-origin"}}, true, true},
      {{{"Sec-Fetch-Site", "SAME-ORIGIN"}}, true, true},
      {{{"Sec-Fetch-Site", "same-origin"}, {"Origin", "null"}}, true, true},  // no-referrer policy
      // The browser's own visit: typed by hand, or a link from another
      // program that a web site redirected to the close route.
      {{{"Sec-Fetch-Site", "none"}}, true, false},
      {{{"Sec-Fetch-Site", "none"}, {"Origin", bizim}}, true, false},
      {{{"Sec-Fetch-Site", "cross-site"}}, false, false},
      {{{"Sec-Fetch-Site", "same-site"}}, false, false},
      {{{"Sec-Fetch-Site", "cross-site"}, {"Origin", bizim}}, false, false},
      {{{"Origin", bizim}}, true, true},
      {{{"Origin", "http://localhost:" + std::to_string(port_)}}, true, true},
      {{{"Origin", "http://evil.example"}}, false, false},
      {{{"Origin", "null"}}, false, false},
      {{{"Origin", bizim + ".evil.example"}}, false, false},
  };
  for (const auto& [basliklar, arama, kapatma] : durumlar) {
    const std::string ne = basliklar.empty() ? "(none)" : basliklar.begin()->second;
    cagrilar_.clear();
    kapatma_sayisi_ = 0;
    auto y =
        gonder("POST", "/", "sektor=kebap&il_ilce=Fatih", "application/x-www-form-urlencoded", basliklar);
    ASSERT_TRUE(y);
    EXPECT_EQ(y->status, arama ? 200 : 403) << ne;
    EXPECT_EQ(cagrilar().size(), arama ? 2u : 0u) << ne;
    auto k = gonder("GET", "/programi_kapat", "", "", basliklar);
    ASSERT_TRUE(k);
    EXPECT_EQ(kapatma_sayisi_.load(), kapatma ? 1 : 0) << ne;
    if (!kapatma) {
      EXPECT_EQ(k->status, 403) << ne;
    }
  }
  // The refusal is a Turkish page that says the program goes on.
  const std::string ret =
      test_destek::ham_gonder(port_, "GET /programi_kapat HTTP/1.1\r\nHost: 127.0.0.1:" +
                                         std::to_string(port_) + "\r\nSec-Fetch-Site: none\r\n\r\n")
          .metin;
  EXPECT_THAT(ret, HasSubstr("403"));
  EXPECT_THAT(ret, HasSubstr("<h1>İstek reddedildi</h1>"));
  EXPECT_THAT(ret, HasSubstr("Program çalışmaya devam ediyor."));
  EXPECT_EQ(kapatma_sayisi_.load(), 0);
  // The page itself may be loaded from anywhere: it does nothing.
  auto y = gonder("GET", "/", "", "", {{"Sec-Fetch-Site", "cross-site"}});
  ASSERT_TRUE(y);
  EXPECT_EQ(y->status, 200);
}

// The page is made once per template text and kept: a changed template
// shows at the next request, for a page view and for a search alike.
TEST_F(app_sunucu, degisen_sablon_bir_sonraki_istekte_gorunur) {
  auto y = gonder("GET", "/");
  ASSERT_TRUE(y);
  EXPECT_THAT(y->body, HasSubstr("Sürüm 1.0"));
  for (const char* ek : {"bir", "iki"}) {
    std::ofstream(sablonlar_ / "index.html")
        << "<p>" << ek << " {{version}}</p>{{#onerilen_urunler}}<i>{{urun}}</i>{{/onerilen_urunler}}";
    y = gonder("GET", "/");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->body, std::string("<p>") + ek + " 1.0</p>");
    y = gonder("POST", "/", "sektor=kebap&il_ilce=Fatih");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->body, std::string("<p>") + ek + " 1.0</p><i>Kartvizit</i><i>Islak Mendil</i>");
  }
}

TEST_F(app_sunucu, sablon_ya_da_oneri_hatasi_duz_500_verir_ve_sunucu_surer) {
  auto dogrula_500 = [](const httplib::Result& y) {
    ASSERT_TRUE(y);
    EXPECT_EQ(y->status, 500);
    EXPECT_FALSE(y->has_header("EXCEPTION_WHAT"));
    EXPECT_THAT(y->body, Not(HasSubstr("gizli")));
    EXPECT_THAT(y->body, Not(HasSubstr("index.html")));
  };
  oneri_hatasi_ = true;
  dogrula_500(gonder("POST", "/", "sektor=kebap&il_ilce=Fatih"));
  EXPECT_EQ(cagrilar().size(), 1u);  // the finder was never asked
  oneri_hatasi_ = false;

  fs::remove(sablonlar_ / "index.html");
  dogrula_500(gonder("GET", "/"));
  {
    std::ofstream bozuk(sablonlar_ / "index.html");
    bozuk << "<p>{{#veriler}}kapanmayan bölüm</p>";
  }
  dogrula_500(gonder("GET", "/"));

  fs::copy_file(fs::path(DORVEK_SABLONLAR) / "index.html", sablonlar_ / "index.html",
                fs::copy_options::overwrite_existing);
  auto y = gonder("GET", "/");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->status, 200);
}

// Searches that hold their place until the test lets them go, with a short
// wait for a place.
class app_arama_sirasi : public app_sunucu {
 protected:
  static constexpr std::chrono::milliseconds BEKLEME{3000};

  void ayarlari_degistir(app::uygulama_ayarlari& a) override {
    a.arama_bekleme_siniri = BEKLEME;
    a.sira_bildirimi = [this](size_t, size_t bekleyen) {
      std::lock_guard<std::mutex> k(sira_kilidi_);
      bekleyen_ = bekleyen;
      sira_kosulu_.notify_all();
    };
    a.isletme_ara = [this](const std::string& sektor, const std::string&) {
      std::unique_lock<std::mutex> k(sira_kilidi_);
      ++calisan_;
      en_cok_calisan_ = std::max(en_cok_calisan_, calisan_);
      baslayanlar_.push_back(sektor);
      sira_kosulu_.notify_all();
      sira_kosulu_.wait(k, [this] { return izin_ > 0; });
      --izin_;
      --calisan_;
      return scraper::biten_arama({});
    };
  }
  void TearDown() override {
    birak(1000);
    app_sunucu::TearDown();
  }

  void birak(int n) {
    std::lock_guard<std::mutex> k(sira_kilidi_);
    izin_ += n;
    sira_kosulu_.notify_all();
  }
  bool baslayan_sayisini_bekle(size_t n) {
    std::unique_lock<std::mutex> k(sira_kilidi_);
    return sira_kosulu_.wait_for(k, std::chrono::seconds(10), [&] { return baslayanlar_.size() >= n; });
  }
  // Until the gate has said that `n` searches wait for a place.
  bool bekleyen_sayisini_bekle(size_t n) {
    std::unique_lock<std::mutex> k(sira_kilidi_);
    return sira_kosulu_.wait_for(k, std::chrono::seconds(20), [&] { return bekleyen_ == n; });
  }
  std::vector<std::string> baslayanlar() {
    std::lock_guard<std::mutex> k(sira_kilidi_);
    return baslayanlar_;
  }

  struct sonuc {
    int durum = 0;
    std::string govde;
    std::chrono::milliseconds sure{0};
  };
  // One search on a connection of its own, on a thread of its own.
  std::thread ara(const std::string& sektor, sonuc& s) {
    return std::thread([this, sektor, &s] {
      httplib::Client c("127.0.0.1", port_);
      c.set_read_timeout(std::chrono::seconds(30));
      const auto bas = std::chrono::steady_clock::now();
      // The listen backlog is short: a connection refused while the others
      // are being accepted is made again (Windows refuses at once); on two
      // busy cores one of the twenty connections made at once is now and then
      // reset unanswered about 1.2 s later. Either is sent again, as a browser
      // would; the counts below still hold every search to exactly one answer
      // and no more than two to running.
      auto y = c.Post("/", "sektor=" + sektor + "&il_ilce=Fatih", "application/x-www-form-urlencoded");
      auto yeniden = [&] {
        return !y && (y.error() == httplib::Error::Connection || y.error() == httplib::Error::Read);
      };
      for (int i = 0; i < 100 && yeniden(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        y = c.Post("/", "sektor=" + sektor + "&il_ilce=Fatih", "application/x-www-form-urlencoded");
      }
      s.sure = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - bas);
      if (y) {
        s.durum = y->status;
        s.govde = y->body;
      }
      ++yanitlanan_;
    });
  }

  std::mutex sira_kilidi_;
  std::condition_variable sira_kosulu_;
  int calisan_ = 0, en_cok_calisan_ = 0, izin_ = 0;
  size_t bekleyen_ = 0;
  std::vector<std::string> baslayanlar_;
  std::atomic<int> yanitlanan_{0};
};

TEST_F(app_arama_sirasi, ucuncu_arama_yer_acilinca_calisir_ve_ikiden_fazlasi_birlikte_calismaz) {
  sonuc s[3];
  std::vector<std::thread> is;
  is.reserve(3);
  for (int i = 0; i < 3; ++i) is.push_back(ara("s" + std::to_string(i), s[i]));
  ASSERT_TRUE(baslayan_sayisini_bekle(2));
  ASSERT_TRUE(bekleyen_sayisini_bekle(1));
  EXPECT_EQ(baslayanlar().size(), 2u);  // the third waits
  birak(1);
  EXPECT_TRUE(baslayan_sayisini_bekle(3));
  birak(2);
  for (auto& t : is) t.join();
  for (const sonuc& r : s) EXPECT_EQ(r.durum, 200);
  EXPECT_EQ(en_cok_calisan_, 2);
  // Every search asked the recommender before it waited for its place.
  const std::vector<cagri> c = cagrilar();
  EXPECT_EQ(std::count_if(c.begin(), c.end(), [](const cagri& k) { return k.islev == "urun_oner"; }), 3);
}

TEST_F(app_arama_sirasi, bekleyemeyen_ya_da_beklemesi_dolan_arama_turkce_yanit_alir_ve_sayfa_gosterilir) {
  // More searches than the server has workers: two run, six wait, the rest
  // are answered at once, and a page view still gets through.
  constexpr int ARAMA = static_cast<int>(app::ISCI_SAYISI) + 4;
  std::vector<sonuc> s(ARAMA);
  std::vector<std::thread> is;
  is.reserve(ARAMA);
  for (int i = 0; i < ARAMA; ++i) is.push_back(ara("s" + std::to_string(i), s[i]));
  ASSERT_TRUE(baslayan_sayisini_bekle(2));
  // Every search has reached the server: six wait, the rest have their
  // answer.
  ASSERT_TRUE(bekleyen_sayisini_bekle(app::BEKLEYEN_ARAMA_SINIRI));
  ASSERT_TRUE(test_destek::bekle(
      [&] { return yanitlanan_ >= ARAMA - 2 - static_cast<int>(app::BEKLEYEN_ARAMA_SINIRI); },
      std::chrono::seconds(20)));
  {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(std::chrono::seconds(2));
    auto sayfa = c.Get("/");
    ASSERT_TRUE(sayfa) << "a page view waited behind the searches";
    EXPECT_EQ(sayfa->status, 200);
  }
  // The two that run are let go once every other search has its answer.
  EXPECT_TRUE(test_destek::bekle([&] { return yanitlanan_ == ARAMA - 2; }, std::chrono::seconds(20)));
  EXPECT_EQ(baslayanlar_.size(), 2u);
  birak(2);
  for (auto& t : is) t.join();
  int calisan = 0, bekleyen = 0, hemen = 0;
  for (const sonuc& r : s) {
    if (r.durum == 200) {
      ++calisan;
      continue;
    }
    ASSERT_EQ(r.durum, 503);
    EXPECT_THAT(r.govde, HasSubstr("<h1>Başka bir arama çalışıyor</h1>"));
    (r.sure >= BEKLEME ? bekleyen : hemen)++;
  }
  EXPECT_EQ(calisan, 2);
  EXPECT_EQ(bekleyen, static_cast<int>(app::BEKLEYEN_ARAMA_SINIRI));
  EXPECT_EQ(hemen, ARAMA - 2 - static_cast<int>(app::BEKLEYEN_ARAMA_SINIRI));
}

// Searches whose clients may go while they wait: a wait for a place
// longer than the test waits for the gate, so that only the client's going
// can end it in time.
class app_birakilan_sira : public app_arama_sirasi {
 protected:
  void ayarlari_degistir(app::uygulama_ayarlari& a) override {
    app_arama_sirasi::ayarlari_degistir(a);
    a.arama_bekleme_siniri = std::chrono::seconds(40);
  }
};

TEST_F(app_birakilan_sira, istemcisi_giden_bekleyen_arama_yerini_hemen_birakir_ve_hic_calismaz) {
  sonuc s[2];
  std::vector<std::thread> is;
  is.reserve(2);
  for (int i = 0; i < 2; ++i) is.push_back(ara("s" + std::to_string(i), s[i]));
  ASSERT_TRUE(baslayan_sayisini_bekle(2));
  // A third waits for a place; its client goes (a reloaded tab).
  httplib::Client giden("127.0.0.1", port_);
  std::thread giden_is(
      [&] { giden.Post("/", "sektor=giden&il_ilce=Fatih", "application/x-www-form-urlencoded"); });
  ASSERT_TRUE(bekleyen_sayisini_bekle(1));
  giden.stop();
  giden_is.join();
  EXPECT_TRUE(bekleyen_sayisini_bekle(0)) << "the place in line stayed taken";
  // The places that free up go to a search somebody waits for.
  sonuc sonraki;
  std::thread sonraki_is = ara("sonraki", sonraki);
  ASSERT_TRUE(bekleyen_sayisini_bekle(1));
  birak(1);
  EXPECT_TRUE(baslayan_sayisini_bekle(3));
  birak(2);
  for (auto& t : is) t.join();
  sonraki_is.join();
  EXPECT_EQ(sonraki.durum, 200);
  std::vector<std::string> baslayan = baslayanlar();
  std::sort(baslayan.begin(), baslayan.end());
  EXPECT_EQ(baslayan, (std::vector<std::string>{"s0", "s1", "sonraki"}))
      << "the search whose client had gone ran";
}

// The gate on its own: one place, three may wait.
class app_arama_kapisi : public ::testing::Test {
 protected:
  using sonuc = app::ic::arama_kapisi::sonuc;

  bool bekleyen_sayisini_bekle(size_t n) {
    std::unique_lock<std::mutex> k(kilit_);
    return kosul_.wait_for(k, std::chrono::seconds(20), [&] { return bekleyen_ == n; });
  }

  std::mutex kilit_;
  std::condition_variable kosul_;
  size_t bekleyen_ = 0;
  app::ic::arama_kapisi kapi_{1, 3, [this](size_t, size_t bekleyen) {
                                std::lock_guard<std::mutex> k(kilit_);
                                bekleyen_ = bekleyen;
                                kosul_.notify_all();
                              }};
};

TEST_F(app_arama_kapisi, yer_bekleyenlere_geldikleri_sirayla_verilir_yeni_gelen_one_gecemez) {
  ASSERT_EQ(kapi_.gir(std::chrono::milliseconds(0)), sonuc::girdi);
  std::mutex sira_kilidi;
  std::vector<std::string> girenler;
  // The first in line is held outside the gate's lock, in its look at its
  // client, at the moment the place frees up: a newcomer then finds the
  // place free with a search still waiting for it.
  std::mutex tut_kilidi;
  std::condition_variable tut_kosulu;
  bool tutuluyor = false, birakildi = false;
  int bakis = 0;
  auto ilk_bakis = [&] {
    std::unique_lock<std::mutex> k(tut_kilidi);
    if (++bakis == 2) {
      tutuluyor = true;
      tut_kosulu.notify_all();
      tut_kosulu.wait(k, [&] { return birakildi; });
    }
    return false;
  };
  auto bekleyen = [&](const std::string& ad, const std::function<bool()>& bak) {
    return std::thread([&, ad, bak] {
      if (kapi_.gir(std::chrono::seconds(60), bak, std::chrono::milliseconds(10)) != sonuc::girdi) return;
      {
        std::lock_guard<std::mutex> k(sira_kilidi);
        girenler.push_back(ad);
      }
      kapi_.cik();
    });
  };
  std::thread a = bekleyen("a", ilk_bakis);
  ASSERT_TRUE(bekleyen_sayisini_bekle(1));
  std::thread b = bekleyen("b", {});
  ASSERT_TRUE(bekleyen_sayisini_bekle(2));
  {
    std::unique_lock<std::mutex> k(tut_kilidi);
    ASSERT_TRUE(tut_kosulu.wait_for(k, std::chrono::seconds(20), [&] { return tutuluyor; }));
  }
  kapi_.cik();
  const sonuc yeni_gelen = kapi_.gir(std::chrono::milliseconds(0));
  EXPECT_EQ(yeni_gelen, sonuc::sure_doldu) << "a newcomer went ahead";
  if (yeni_gelen == sonuc::girdi) kapi_.cik();
  {
    std::lock_guard<std::mutex> k(tut_kilidi);
    birakildi = true;
    tut_kosulu.notify_all();
  }
  a.join();
  b.join();
  EXPECT_EQ(girenler, (std::vector<std::string>{"a", "b"}));
}

TEST_F(app_arama_kapisi, istemcisi_giden_siradan_hemen_cikar_ve_dolu_sira_yenisini_hemen_geri_cevirir) {
  ASSERT_EQ(kapi_.gir(std::chrono::milliseconds(0)), sonuc::girdi);
  std::atomic<bool> gitti[3] = {false, false, false};
  std::vector<sonuc> sonuclar(3);
  std::vector<std::thread> is;
  for (int i = 0; i < 3; ++i) {
    is.emplace_back([&, i] {
      sonuclar[i] = kapi_.gir(
          std::chrono::seconds(60), [&, i] { return gitti[i].load(); }, std::chrono::milliseconds(10));
    });
    ASSERT_TRUE(bekleyen_sayisini_bekle(static_cast<size_t>(i) + 1));
  }
  EXPECT_EQ(kapi_.gir(std::chrono::seconds(60)), sonuc::dolu);
  gitti[1] = true;  // the middle one's client goes
  EXPECT_TRUE(bekleyen_sayisini_bekle(2));
  gitti[0] = gitti[2] = true;
  for (auto& t : is) t.join();
  EXPECT_EQ(sonuclar, std::vector<sonuc>(3, sonuc::vazgecildi));
  EXPECT_TRUE(bekleyen_sayisini_bekle(0));
  kapi_.cik();
  EXPECT_EQ(kapi_.gir(std::chrono::milliseconds(0)), sonuc::girdi);
}

// What a second copy takes for the first: only DORVEK's own page, or its
// page for a missing templates folder.
TEST(app_ikinci_kopya, yalnizca_dorvekin_kendi_sayfasini_dorvek_sayar) {
  std::ifstream kaynak(fs::path(DORVEK_SABLONLAR) / "index.html");
  const std::string sayfa((std::istreambuf_iterator<char>(kaynak)), std::istreambuf_iterator<char>());
  const std::string sablonsuz =
      "<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>DORVEK - templates klasörü "
      "bulunamadı</title></head><body></body></html>";
  const struct {
    int durum;
    std::string govde;
    bool dorvek;
  } vakalar[] = {
      {200, sayfa, true},
      {500, sablonsuz, true},
      {500, "500 Internal Server Error", false},
      {500, "<html><head><title>DORVEK - Müşteri Bulucu</title></head></html>", false},
      {200, "<html><head><title>DORVEK Yedekleme Aracı</title></head></html>", false},
      {200, "<html><head><title>DORVEK - İstek reddedildi</title></head></html>", false},
      {404, sablonsuz, false},
      {200, "", false},
  };
  for (const auto& v : vakalar) {
    EXPECT_EQ(app::ic::dorvek_yaniti_mi(v.durum, v.govde), v.dorvek)
        << v.durum << " " << v.govde.substr(0, 80);
  }
}

// What a raw connection got back: the whole answer, and whether the server
// closed the connection after it.
// What came back for a request sent byte for byte.
struct ham_yanit : test_destek::ham_yanit {
  int durum() const { return metin.size() > 12 ? std::stoi(metin.substr(9, 3)) : 0; }
  std::string govde() const {
    auto i = metin.find("\r\n\r\n");
    return i == std::string::npos ? std::string() : metin.substr(i + 4);
  }
  size_t baslik_sayisi(const std::string& satir) const {
    size_t n = 0;
    for (auto i = metin.find("\r\n" + satir + "\r\n"); i != std::string::npos;
         i = metin.find("\r\n" + satir + "\r\n", i + 1))
      ++n;
    return n;
  }
};

ham_yanit ham_gonder(int port, const std::string& istek) { return {test_destek::ham_gonder(port, istek)}; }

void guvenlik_basliklarini_dogrula(const std::string& metin, const std::string& ne) {
  ham_yanit y;
  y.metin = metin;
  EXPECT_EQ(y.baslik_sayisi("X-Frame-Options: DENY"), 1u) << ne;
  EXPECT_EQ(y.baslik_sayisi("X-Content-Type-Options: nosniff"), 1u) << ne;
  EXPECT_EQ(y.baslik_sayisi("Referrer-Policy: no-referrer"), 1u) << ne;
  EXPECT_EQ(y.baslik_sayisi("Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; "
                            "script-src 'unsafe-inline'; img-src 'self' data: blob:; connect-src 'self'; "
                            "form-action 'self'; base-uri 'none'; frame-ancestors 'none'"),
            1u)
      << ne;
}

TEST_F(app_sunucu, her_yanit_cerceveye_alinmayi_yasaklar_ve_sayfayi_kendine_saklar) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::pair<std::string, int> durumlar[] = {
      {"GET / HTTP/1.1\r\n" + host, 200},
      {"HEAD / HTTP/1.1\r\n" + host, 200},
      {"GET / HTTP/1.1\r\nHost: evil.example\r\n", 403},
      {"GET /yok HTTP/1.1\r\n" + host, 404},
      {"PUT / HTTP/1.1\r\n" + host + "Content-Length: 3\r\n\r\nx=1", 405},
      {"GET / HTTP/1.1\r\n" + host + "X: " + std::string(9000, 'y') + "\r\n", 400},
      {"POST / HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n", 413},
  };
  for (const auto& [istek, durum] : durumlar) {
    ham_yanit y = ham_gonder(port_, istek + "Connection: close\r\n\r\n");
    EXPECT_EQ(y.durum(), durum) << istek.substr(0, 40);
    guvenlik_basliklarini_dogrula(y.metin, istek.substr(0, 40));
  }
  // The 500 answer clears every header it had; the policy comes back.
  fs::remove(sablonlar_ / "index.html");
  test_destek::konsol_yakalayici konsol;
  ham_yanit y = ham_gonder(port_, "GET / HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
  EXPECT_EQ(y.durum(), 500);
  guvenlik_basliklarini_dogrula(y.metin, "500");
}

// Oversized and unbounded requests are refused from their headers, before
// any of the body is read, with a short Turkish page, and the connection is
// closed so that no unread byte is ever taken for a request.
TEST_F(app_sunucu, fazla_buyuk_istekler_govde_okunmadan_reddedilir) {
  const std::string bas = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  const std::string buyuk_form = "Content-Type: APPLICATION/X-WWW-FORM-URLENCODED\r\n";
  auto alanlar = [](size_t uzunluk) {
    std::string g = "il_ilce=Fatih&sektor=";
    return g + std::string(uzunluk - g.size(), 'k');
  };
  std::string basliklar;
  for (int i = 0; i < 120; ++i) basliklar += "X-" + std::to_string(i) + ": y\r\n";
  const std::string sinir = "----dorvekSinir";
  const std::string cok_parcali = "Content-Type: multipart/form-data; boundary=" + sinir + "\r\n";
  // A multipart body with the field `sektor` of `uzunluk` bytes, filled up
  // to `toplam` bytes with a file part, which is no field.
  auto parcalar = [&](size_t uzunluk, size_t toplam) {
    std::string g = "--" + sinir + "\r\nContent-Disposition: form-data; name=\"il_ilce\"\r\n\r\nFatih\r\n--" +
                    sinir + "\r\nContent-Disposition: form-data; name=\"sektor\"\r\n\r\n" +
                    std::string(uzunluk, 'k') + "\r\n--" + sinir +
                    "\r\nContent-Disposition: form-data; name=\"ek\"; filename=\"ek.txt\"\r\n\r\n";
    const std::string kapanis = "\r\n--" + sinir + "--\r\n";
    return g + std::string(toplam - g.size() - kapanis.size(), 'd') + kapanis;
  };
  auto uzunluklu = [](const std::string& govde) {
    return "Content-Length: " + std::to_string(govde.size()) + "\r\n\r\n" + govde;
  };
  struct durum {
    std::string istek;
    int durum;
    const char* sayfa;
  };
  const durum durumlar[] = {
      // Only the headers are sent: the answer cannot wait for the body.
      {bas + form + "Content-Length: 2147483648\r\n\r\n", 413, "İstek çok büyük"},
      {bas + "Content-Type: multipart/form-data; boundary=s\r\nContent-Length: 65537\r\n\r\n", 413,
       "İstek çok büyük"},
      {bas + form + "Content-Length: 8193\r\n\r\n" + alanlar(8193), 413, "İstek çok büyük"},
      {bas + buyuk_form + "Content-Length: 8193\r\n\r\n" + alanlar(8193), 413, "İstek çok büyük"},
      {bas + buyuk_form + "Content-Length: 1000000\r\n\r\n" + alanlar(100000), 413, "İstek çok büyük"},
      {bas + form + "Transfer-Encoding: chunked\r\n\r\n10000\r\n" + std::string(0x10000, 'k'), 411,
       "İsteğin uzunluğu belirtilmemiş"},
      {bas + form + "\r\n" + alanlar(100000), 411, "İsteğin uzunluğu belirtilmemiş"},
      {bas + form + "Content-Length: 99999999999999999999999\r\n\r\n", 413, "İstek çok büyük"},
      {bas + form + "Content-Length: -1\r\n\r\n", 400, "Geçersiz istek"},
      {bas + basliklar + "Content-Length: 0\r\n\r\n", 431, "İstek başlıkları çok büyük"},
      // Two lengths that disagree: whichever a reader takes, the rest would
      // pass for a request of its own.
      {bas + form + "Content-Length: 13\r\nContent-Length: 30\r\n\r\nsektor=a&il_ilce=b&x=GET / HT", 400,
       "Geçersiz istek"},
      {bas + form + "Content-Length: 30\r\nContent-Length: 13\r\n\r\nsektor=a&il_ilce=b&x=GET / HT", 400,
       "Geçersiz istek"},
      {bas + form + "Content-Length: 13\r\nContent-Length: 013\r\n\r\nsektor=a&il_ilce=b", 400,
       "Geçersiz istek"},
      // A multipart field is held to the url-encoded form's limit.
      {bas + cok_parcali + uzunluklu(parcalar(8193, 9000)), 413, "İstek çok büyük"},
      {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 414, "Adres çok uzun"},
  };
  for (const durum& d : durumlar) {
    const auto bas_zamani = std::chrono::steady_clock::now();
    ham_yanit y = ham_gonder(port_, d.istek);
    const std::string ne = d.istek.substr(d.istek.find("\r\n") + 2, 60);
    EXPECT_EQ(y.durum(), d.durum) << ne;
    EXPECT_TRUE(y.kapandi) << ne;
    EXPECT_LT(std::chrono::steady_clock::now() - bas_zamani, std::chrono::seconds(5)) << ne;
    EXPECT_THAT(y.metin, HasSubstr("Content-Type: text/html; charset=utf-8")) << ne;
    EXPECT_THAT(y.govde(), HasSubstr(std::string("<h1>") + d.sayfa + "</h1>")) << ne;
  }
  EXPECT_TRUE(cagrilar().empty());

  // At the limits the form is read, whatever the case of its type.
  for (const std::string& tur : {form, buyuk_form}) {
    cagrilar_.clear();
    ham_yanit y =
        ham_gonder(port_, bas + tur + "Content-Length: 8192\r\nConnection: close\r\n\r\n" + alanlar(8192));
    EXPECT_EQ(y.durum(), 200) << tur;
    ASSERT_EQ(cagrilar().size(), 2u) << tur;
    EXPECT_EQ(cagrilar()[1].sektor.size(), 8192u - 21);
  }
  // A multipart body up to the body limit, its field at the form limit, is
  // read; and so is a length given twice alike.
  const std::string cok_parcali_istekler[] = {
      bas + cok_parcali + "Connection: close\r\n" + uzunluklu(parcalar(8192, std::size_t{64} * 1024)),
      bas + form + "Connection: close\r\nContent-Length: 8192\r\n" + uzunluklu(alanlar(8192)),
  };
  for (const std::string& istek : cok_parcali_istekler) {
    cagrilar_.clear();
    ham_yanit y = ham_gonder(port_, istek);
    EXPECT_EQ(y.durum(), 200) << istek.substr(0, 150);
    ASSERT_EQ(cagrilar().size(), 2u);
    EXPECT_EQ(cagrilar()[1].sektor.size(), istek.find("multipart") != std::string::npos ? 8192u : 8192u - 21);
  }

  // The server goes on serving.
  auto sayfa = gonder("GET", "/");
  ASSERT_TRUE(sayfa);
  EXPECT_EQ(sayfa->status, 200);
}

TEST_F(app_sunucu, sayfa_olmayan_sablon_duz_500_ve_nedenini_soyleyen_tek_konsol_satiri_verir) {
  const std::pair<std::function<void()>, std::string> durumlar[] = {
      {[&] { fs::remove(sablonlar_ / "index.html"); },
       "Sayfa gösterilemedi (500): Sayfa şablonu bir dosya değil ya da yok: "},
      {[&] { fs::create_directory(sablonlar_ / "index.html"); },
       "Sayfa gösterilemedi (500): Sayfa şablonu bir dosya değil ya da yok: "},
      {[&] { std::ofstream(sablonlar_ / "index.html", std::ios::trunc); },
       "Sayfa gösterilemedi (500): Sayfa şablonu boş: "},
      {[&] { std::ofstream(sablonlar_ / "index.html") << "{{#veriler}}"; },
       "Sayfa gösterilemedi (500): Sayfa şablonu bozuk: "},
  };
  for (const auto& [bozan, satir] : durumlar) {
    fs::remove_all(sablonlar_ / "index.html");
    bozan();
    test_destek::konsol_yakalayici konsol;
    auto y = gonder("GET", "/");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->status, 500) << satir;
    EXPECT_EQ(y->body, "500 Internal Server Error");
    std::vector<std::string> satirlar = konsol.satirlar();
    ASSERT_EQ(satirlar.size(), 1u) << satir;
    EXPECT_THAT(satirlar[0], ::testing::StartsWith(satir));
  }
  // Without the folder itself (the program run from inside its zip) the
  // rep is told in Turkish what to do; the console line stays.
  fs::remove_all(sablonlar_);
  test_destek::konsol_yakalayici konsol;
  auto y = gonder("POST", "/", "sektor=kebap&il_ilce=Fatih");
  fs::create_directory(sablonlar_);
  ASSERT_TRUE(y);
  EXPECT_EQ(y->status, 500);
  EXPECT_EQ(y->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_THAT(y->body, HasSubstr("<h1>templates klasörü bulunamadı</h1>"));
  EXPECT_THAT(y->body, HasSubstr("zip dosyasını önce bir klasöre çıkarın"));
  EXPECT_EQ(y->get_header_value("X-Frame-Options"), "DENY");
  std::vector<std::string> satirlar = konsol.satirlar();
  ASSERT_EQ(satirlar.size(), 1u);
  EXPECT_THAT(satirlar[0], ::testing::StartsWith("Sayfa gösterilemedi (500): Sayfa şablonu bir dosya değil"));
}

TEST(app_sablon, yalnizca_kacislanmis_degerleri_kullanir_ve_sayfa_sozlesmesine_uyar) {
  std::ifstream dosya(fs::path(DORVEK_SABLONLAR) / "index.html");
  std::string s((std::istreambuf_iterator<char>(dosya)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(s.empty());
  EXPECT_THAT(s, Not(HasSubstr("{{{")));
  EXPECT_THAT(s, Not(HasSubstr("{{&")));
  EXPECT_THAT(s, Not(HasSubstr("{{=")));  // no delimiter changes that could hide a raw value
  EXPECT_THAT(s, HasSubstr("method=\"POST\" action=\"/\""));
  EXPECT_THAT(s, HasSubstr("name=\"sektor\""));
  EXPECT_THAT(s, HasSubstr("name=\"il_ilce\""));
  EXPECT_THAT(s, HasSubstr("action=\"/programi_kapat\""));
  // The test hook is the test build's alone.
  EXPECT_THAT(s, Not(HasSubstr("window.dorvek")));
}

// What in a page would load something, or send something, to another
// origin: in the markup an address attribute that is not a path or a
// fragment of the page's own origin (a link's href may also be a value of
// the template: the business's map page, opened by the rep's click); in the
// style sheet an import or a url() of another origin; in the script an
// import, a fetch of anything but a path of its own, and the other ways of
// reaching a server (an element's src set; an object's own field, as
// PouchDB's replication names its source this.src, is none). Addresses that
// are only shown or clicked (WhatsApp's page) are none of these.
std::vector<std::string> yabanci_kaynaklar(const std::string& sayfa) {
  std::vector<std::string> bulunan;
  auto hepsi = [&](const std::string& metin, const std::regex& kalip, auto&& karar) {
    for (std::sregex_iterator i(metin.begin(), metin.end(), kalip), son; i != son; ++i) {
      if (!karar(*i)) bulunan.push_back(i->str());
    }
  };
  // The contents of every <etiket> element, and the page with them taken
  // out (the tags themselves stay, for their attributes). By hand: the
  // standard library's regex recurses once per character of a match.
  auto icerik = [](const std::string& metin, const std::string& etiket) {
    std::string ic, dis;
    std::size_t i = 0;
    for (;;) {
      const auto ac = metin.find("<" + etiket, i);
      const auto ac_son = ac == std::string::npos ? ac : metin.find('>', ac);
      const auto kapa = ac_son == std::string::npos ? ac_son : metin.find("</" + etiket + ">", ac_son);
      if (kapa == std::string::npos) break;
      dis += metin.substr(i, ac_son + 1 - i);
      ic += metin.substr(ac_son + 1, kapa - ac_son - 1) + "\n";
      i = kapa;
    }
    return std::pair{ic, dis + metin.substr(i)};
  };
  const auto [betik, betiksiz] = icerik(sayfa, "script");
  const auto [stil, isaretleme] = icerik(betiksiz, "style");
  const auto kendi_yolu = [](const std::string& d) {
    return (d.starts_with("/") && !d.starts_with("//")) || d.starts_with("#");
  };

  const std::regex etiket_kalibi("<([a-zA-Z]+)\\b([^>]*)>");
  const std::regex adres_kalibi(
      "\\b(src|srcset|href|action|formaction|poster|data|background|manifest)\\s*=\\s*(\"([^\"]*)\"|'([^']*)'"
      "|([^\\s>]+))",
      std::regex::icase);
  for (std::sregex_iterator e(isaretleme.begin(), isaretleme.end(), etiket_kalibi), son; e != son; ++e) {
    const std::string ad = adres::ascii_kucuk_harfle((*e)[1].str());
    const std::string nitelikler = (*e)[2].str();
    hepsi(nitelikler, adres_kalibi, [&](const std::smatch& m) {
      const std::string deger = m[3].matched ? m[3].str() : m[4].matched ? m[4].str() : m[5].str();
      const bool sablon_degeri = deger.starts_with("{{") && deger.ends_with("}}");
      // An image written into the page itself (the page's icon) loads nothing from anywhere.
      const bool ic_resim = adres::ascii_kucuk_harfle(deger).starts_with("data:image/");
      return kendi_yolu(deger) || ic_resim ||
             (ad == "a" && adres::ascii_kucuk_harfle(m[1].str()) == "href" && sablon_degeri);
    });
  }
  hepsi(stil, std::regex("@import|url\\(\\s*['\"]?([^'\")]*)", std::regex::icase),
        [&](const std::smatch& m) { return m.str() != "@import" && kendi_yolu(m[1].str()); });
  hepsi(betik, std::regex("\\bfetch\\s*\\(\\s*(['\"]?)([^'\",)]*)"),
        [&](const std::smatch& m) { return !m[1].str().empty() && kendi_yolu(m[2].str()); });
  hepsi(
      betik,
      std::regex(
          "\\bimport\\s*[(\"'{*]|^\\s*import\\s|\\b(XMLHttpRequest|WebSocket|EventSource|Worker|SharedWorker|"
          "importScripts|sendBeacon)\\b|(\\b(?!this\\.)\\w+|[)\\]])\\.src\\s*=",
          std::regex::multiline),
      [](const std::smatch&) { return false; });
  return bulunan;
}

TEST(app_sablon, sayfa_baska_bir_kokenden_hicbir_sey_yuklemez_ve_oraya_bir_sey_gondermez) {
  std::ifstream dosya(fs::path(DORVEK_SABLONLAR) / "index.html");
  const std::string s((std::istreambuf_iterator<char>(dosya)), std::istreambuf_iterator<char>());
  ASSERT_THAT(s, HasSubstr("fetch(\"/programi_kapat\""));
  EXPECT_EQ(yabanci_kaynaklar(s), std::vector<std::string>{});

  // The check itself: each of these, put into the page, is found.
  const std::string govde = "<body>", betik_sonu = "})();\n</script>", stil_sonu = "</style>";
  struct ornek {
    const std::string* yer;
    std::string eklenen;
  };
  for (const ornek& o : std::vector<ornek>{
           {&govde, "<img src=\"https://x.test/a.png\">"},
           {&govde, "<link rel=\"stylesheet\" href=\"//x.test/a.css\">"},
           {&govde, "<script src='http://x.test/a.js'></script>"},
           {&govde, "<form action=https://x.test/></form>"},
           {&govde, "<img srcset=\"{{link}}\">"},
           {&govde, "<iframe src=\"{{link}}\"></iframe>"},
           {&govde, "<iframe src=\"data:text/html,x\"></iframe>"},
           {&stil_sonu, "@import 'x.css';"},
           {&stil_sonu, "body { background: url(\"https://x.test/a.png\"); }"},
           {&betik_sonu, "fetch('https://x.test/veri');"},
           {&betik_sonu, "fetch(adres);"},
           {&betik_sonu, "import('https://x.test/m.js');"},
           {&betik_sonu, "new WebSocket('wss://x.test/');"},
           {&betik_sonu, "navigator.sendBeacon('/x', 1);"},
           {&betik_sonu, "resim.src = 'https://x.test/a.png';"},
       }) {
    std::string bozuk = s;
    const auto yer = bozuk.find(*o.yer);
    ASSERT_NE(yer, std::string::npos) << *o.yer;
    bozuk.insert(o.yer == &govde ? yer + govde.size() : yer, o.eklenen + "\n");
    EXPECT_EQ(yabanci_kaynaklar(bozuk).size(), 1u) << o.eklenen;
  }
}

}  // namespace

// The same checks as a real browser meets them: Chromium sends
// Sec-Fetch-Site and, under a no-referrer policy, "Origin: null".
class app_chromium : public app_sunucu {
 protected:
  // Whatever way the test ended, the browser must have gone with it.
  void TearDown() override {
    surucu_.durdur();
    EXPECT_EQ(gozcu_.kalintilar(), std::vector<std::string>{});
    app_sunucu::TearDown();
  }

  // Waits until `kosul` holds or a generous bound passes.
  template <class F>
  static bool bekle(F kosul) {
    return test_destek::bekle(kosul, std::chrono::seconds(20), std::chrono::milliseconds(50));
  }

  // Made before the driver, so that it sees all of the browser.
  test_destek::surec_gozcusu gozcu_;
  tarayici::surucu surucu_;
};

TEST_F(app_chromium, kendi_formu_ve_kapatma_dugmesi_referrer_gonderilmezken_de_calisir) {
  // The shipped page, with the fields filled in and the strictest referrer
  // policy a rep's browser could apply.
  std::ifstream kaynak(fs::path(DORVEK_SABLONLAR) / "index.html");
  std::string s((std::istreambuf_iterator<char>(kaynak)), std::istreambuf_iterator<char>());
  auto degistir = [&s](const std::string& eski, const std::string& yeni) {
    auto i = s.find(eski);
    ASSERT_NE(i, std::string::npos) << eski;
    s.replace(i, eski.size(), yeni);
  };
  degistir("<meta charset=\"utf-8\">",
           "<meta charset=\"utf-8\"><meta name=\"referrer\" content=\"no-referrer\">");
  degistir("name=\"sektor\"", "name=\"sektor\" value=\"kuaför\"");
  degistir("name=\"il_ilce\"", "name=\"il_ilce\" value=\"Kadıköy/İstanbul\"");
  std::ofstream(sablonlar_ / "index.html") << s;

  test_destek::chromium_baslat(surucu_);
  tarayici::sayfa sayfa = surucu_.yeni_sayfa();
  const std::string adres = "http://127.0.0.1:" + std::to_string(port_) + "/";
  sayfa.git(adres, std::chrono::seconds(20));
  sayfa.tikla(sayfa.ilkini_bul("button.ara"));
  ASSERT_TRUE(bekle([&] { return cagrilar().size() == 2; }));
  EXPECT_EQ(cagrilar()[1].sektor, "kuaför");
  EXPECT_EQ(cagrilar()[1].lokasyon, "Kadıköy/İstanbul");
  ASSERT_TRUE(bekle([&] { return !sayfa.hepsini_bul("li strong").empty(); }));  // the answer was shown

  sayfa.degerlendir("window.confirm = () => true");  // the rep answers the page's question with yes
  sayfa.tikla(sayfa.ilkini_bul("button.kapat"));
  EXPECT_TRUE(bekle([&] { return kapatma_sayisi_.load() == 1; }));
  surucu_.durdur();
}

TEST_F(app_chromium, baska_sitedeki_form_arama_yapamaz_ve_kapatamaz) {
  // Another origin on this machine (another port), as a page the rep
  // happens to visit: it posts a search and asks for the close route.
  httplib::Server yabanci;
  test_destek::yerel_sunucu dinleyici(yabanci);
  const int yabanci_port = dinleyici.bagla();
  ASSERT_GT(yabanci_port, 0);
  const std::string hedef = "http://127.0.0.1:" + std::to_string(port_);
  yabanci.Get("/", [hedef](const httplib::Request&, httplib::Response& yanit) {
    yanit.set_content(
        "<!DOCTYPE html><html><body>"
        "<img src=\"" +
            hedef +
            "/programi_kapat\">"
            "<form id=\"f\" method=\"POST\" action=\"" +
            hedef +
            "/\">"
            "<input name=\"sektor\" value=\"kebap\"><input name=\"il_ilce\" value=\"Fatih\"></form>"
            "<script>document.getElementById('f').submit();</script></body></html>",
        "text/html; charset=utf-8");
  });
  dinleyici.baslat();

  test_destek::chromium_baslat(surucu_);
  tarayici::sayfa sayfa = surucu_.yeni_sayfa();
  sayfa.git("http://127.0.0.1:" + std::to_string(yabanci_port) + "/", std::chrono::seconds(20));
  // The forged post lands on our refusal.
  EXPECT_TRUE(bekle([&] { return sayfa.adres() == hedef + "/"; }));
  EXPECT_TRUE(bekle([&] { return !sayfa.hepsini_bul("body").empty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(cagrilar().empty());
  EXPECT_EQ(kapatma_sayisi_.load(), 0);
  surucu_.durdur();
  dinleyici.durdur();
}

TEST_F(app_chromium, baska_sitenin_sayfasi_bizimkini_cerceveye_alip_kapatma_tiklamasi_tuzagi_kuramaz) {
  httplib::Server yabanci;
  test_destek::yerel_sunucu yabanci_dinleyici(yabanci);
  const int yabanci_port = yabanci_dinleyici.bagla();
  const std::string bizim = "http://127.0.0.1:" + std::to_string(port_) + "/";
  yabanci.Get("/", [bizim](const httplib::Request&, httplib::Response& yanit) {
    yanit.set_content("<!DOCTYPE html><html><body style=\"margin:0\"><iframe src=\"" + bizim +
                          "\" style=\"position:absolute;left:0;top:0;width:100vw;height:100vh;border:0\">"
                          "</iframe></body></html>",
                      "text/html; charset=utf-8");
  });
  yabanci_dinleyici.baslat();

  test_destek::chromium_baslat(surucu_);
  tarayici::sayfa sayfa = surucu_.yeni_sayfa();
  // The close control asks first; in every frame the question is answered
  // yes, so that only the framing rules can keep the click from closing.
  sayfa.komut("Page.addScriptToEvaluateOnNewDocument", R"({"source": "window.confirm = () => true;"})");
  // Where the close control sits when our page fills the window.
  sayfa.git(bizim, std::chrono::seconds(20));
  const std::string kutu = sayfa.degerlendir(
      "(() => { const k = document.querySelector('button.kapat').getBoundingClientRect();"
      " return [Math.round(k.x + k.width / 2), Math.round(k.y + k.height / 2)]; })()");
  const auto virgul = kutu.find(',');
  const std::string x = kutu.substr(1, virgul - 1), y = kutu.substr(virgul + 1, kutu.size() - virgul - 2);
  auto tikla = [&] {
    for (const char* tur : {"mouseMoved", "mousePressed", "mouseReleased"}) {
      std::string olay = "{\"type\":\"";
      olay.append(tur).append("\",\"x\":").append(x).append(",\"y\":").append(y);
      olay += ",\"button\":\"left\",\"clickCount\":1}";
      sayfa.komut("Input.dispatchMouseEvent", olay);
    }
  };

  // The framing page, and a click where the control would be inside it.
  sayfa.git("http://127.0.0.1:" + std::to_string(yabanci_port) + "/", std::chrono::seconds(20));
  tikla();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(kapatma_sayisi_.load(), 0);
  EXPECT_EQ(sayfa.degerlendir("document.querySelector('iframe') !== null"), "true");

  // The same click on our own page does reach the control.
  sayfa.git(bizim, std::chrono::seconds(20));
  tikla();
  EXPECT_TRUE(bekle([&] { return kapatma_sayisi_.load() == 1; }));
  surucu_.durdur();
  yabanci_dinleyici.durdur();
}

TEST_F(app_chromium, sayfa_kendi_icerik_politikasi_altinda_ihlalsiz_calisir) {
  std::ifstream kaynak(fs::path(DORVEK_SABLONLAR) / "index.html");
  std::string s((std::istreambuf_iterator<char>(kaynak)), std::istreambuf_iterator<char>());
  for (const auto& [eski, yeni] :
       {std::pair<std::string, std::string>{"name=\"sektor\"", "name=\"sektor\" value=\"kebap\""},
        {"name=\"il_ilce\"", "name=\"il_ilce\" value=\"Fatih\""}}) {
    auto i = s.find(eski);
    ASSERT_NE(i, std::string::npos) << eski;
    s.replace(i, eski.size(), yeni);
  }
  std::ofstream(sablonlar_ / "index.html") << s;
  firmalar_ = {{"Kebapçı", "-", "0212 555 00 00", "-", "Potansiyel", "https://www.google.com/maps/place/p"}};

  test_destek::chromium_baslat(surucu_);
  tarayici::sayfa sayfa = surucu_.yeni_sayfa();
  // Every document records what the policy blocks.
  sayfa.komut("Page.addScriptToEvaluateOnNewDocument",
              R"({"source":"window.ihlaller = []; document.addEventListener('securitypolicyviolation', )"
              R"(o => window.ihlaller.push(o.violatedDirective + ' ' + o.blockedURI));"})");
  const std::string adres = "http://127.0.0.1:" + std::to_string(port_) + "/";
  sayfa.git(adres, std::chrono::seconds(20));
  sayfa.tikla(sayfa.ilkini_bul("button.ara"));
  ASSERT_TRUE(bekle([&] { return cagrilar().size() == 2; }));
  ASSERT_TRUE(bekle([&] { return !sayfa.hepsini_bul("a[href^=\"https://www.google.com/maps/\"]").empty(); }));
  EXPECT_EQ(sayfa.degerlendir("JSON.stringify(window.ihlaller)"), "\"[]\"");

  // The close control asks first: the rep says yes.
  sayfa.degerlendir("window.confirm = () => true");
  sayfa.tikla(sayfa.ilkini_bul("button.kapat"));
  EXPECT_TRUE(bekle([&] { return kapatma_sayisi_.load() == 1; }));
  EXPECT_EQ(sayfa.degerlendir("JSON.stringify(window.ihlaller)"), "\"[]\"");

  // What the policy keeps out is kept out, and seen.
  sayfa.degerlendir("fetch('http://127.0.0.1:1/').catch(() => {}), 0");
  EXPECT_TRUE(bekle([&] { return sayfa.degerlendir("window.ihlaller.length") == "1"; }));
  EXPECT_THAT(sayfa.degerlendir("window.ihlaller[0]"), HasSubstr("connect-src http://127.0.0.1:1/"));
  surucu_.durdur();
}

// The web application in-process: the real routes on a loopback port of
// their own, with the finder, the recommender and the close control replaced
// by recorders.

#include "app/app.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/konsol.hpp"
#include "platform/surec.hpp"
#include "scraper/scraper.hpp"
#include "tarayici/tarayici.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/konsol_yakalayici.hpp"
#include "test_destek/surec_gozcusu.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

struct cagri {
  std::string islev, sektor, lokasyon;
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(DORVEK_SABLONLAR) / "index.html", sablonlar_ / "index.html",
                  fs::copy_options::overwrite_existing);
    port_ = sunucu_.bind_to_any_port("127.0.0.1");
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
    a.google_maps_bot = [this](const std::string& sektor, const std::string& lokasyon) {
      kaydet({"google_maps_bot", sektor, lokasyon});
      if (bot_hatasi_ == 1) throw std::runtime_error("sürücü başlatılamadı");
      if (bot_hatasi_ == 2) throw 42;
      return firmalar_;
    };
    a.programi_kapat = [this] { kapatma_sayisi_++; };
    app::rotalari_kur(sunucu_, a);
    dinleyici_ = std::thread([this] { sunucu_.listen_after_bind(); });
    istemci_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  }

  void TearDown() override {
    sunucu_.stop();
    dinleyici_.join();
  }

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
  std::thread dinleyici_;
  std::unique_ptr<httplib::Client> istemci_;
  std::mutex kilit_;
  std::vector<cagri> cagrilar_;
  std::vector<scraper::firma_kaydi> firmalar_;
  int bot_hatasi_ = 0;
  bool oneri_hatasi_ = false;
  std::atomic<int> kapatma_sayisi_{0};
};

TEST_F(AppTest, PlainPageHasVersionAndRunsNothing) {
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

TEST_F(AppTest, SearchAsksRecommenderThenFinderWithValuesUntouched) {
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
    EXPECT_EQ(c[1].islev, "google_maps_bot");
    EXPECT_EQ(c[1].sektor, d.sektor);
    EXPECT_EQ(c[1].lokasyon, d.lokasyon);
    EXPECT_THAT(y->body, HasSubstr("Kabartma Laklı"));
  }
}

TEST_F(AppTest, MultipartFormIsRead) {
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

TEST_F(AppTest, IncompleteFormRunsNoSearch) {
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

TEST_F(AppTest, FinderFailurePrintsOneLineAndKeepsSuggestions) {
  const std::pair<int, std::string> durumlar[] = {{1, "Bot Hatası: sürücü başlatılamadı"},
                                                  {2, "Bot Hatası: "}};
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

TEST_F(AppTest, EveryValueIsEscapedAndOnlyWebLinksBecomeLinks) {
  const std::string kotu = "<script>alert(\"x\")</script>'&";
  firmalar_ = {
      {kotu + "ad", kotu + "puan", kotu + "tel", kotu + "mail", kotu + "durum",
       "https://maps.test/p?a=1&b=\"2\""},
      {"İkinci Firma", "-", "0212 555 00 00", "-", "Potansiyel", "javascript:alert(1)"},
      {"Üçüncü", "-", "-", "-", "Potansiyel", "HTTP://maps.test/buyuk"},
  };
  auto y = gonder("POST", "/", "sektor=kebap&il_ilce=Fatih");
  ASSERT_TRUE(y);
  const std::string& s = y->body;
  EXPECT_THAT(s, Not(HasSubstr("<script>alert")));
  for (const char* alan : {"ad", "puan", "tel", "mail", "durum"}) {
    EXPECT_THAT(
        s, HasSubstr("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&apos;&amp;" + std::string(alan)));
  }
  EXPECT_THAT(s, HasSubstr("<a href=\"https://maps.test/p?a=1&amp;b=&quot;2&quot;\" target=\"_blank\" "
                           "rel=\"noopener noreferrer\">"));
  EXPECT_THAT(s, HasSubstr("<a href=\"HTTP://maps.test/buyuk\""));
  EXPECT_THAT(s, Not(HasSubstr("href=\"javascript:")));
  EXPECT_THAT(s, HasSubstr("javascript:alert(1)"));  // shown, as text
  // Records keep their order.
  EXPECT_LT(s.find("İkinci Firma"), s.find("Üçüncü"));
}

TEST_F(AppTest, UnknownPathsAndMethods) {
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

TEST_F(AppTest, ForeignHostIsRefused) {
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

TEST_F(AppTest, SearchAndCloseOnlyFromOurOwnPage) {
  const std::string bizim = "http://127.0.0.1:" + std::to_string(port_);
  struct durum {
    httplib::Headers basliklar;
    bool izin;
  };
  const durum durumlar[] = {
      {{}, true},  // curl and scripts on this machine
      {{{"Sec-Fetch-Site", "same-origin"}}, true},
      {{{"Sec-Fetch-Site", "same-origin"}, {"Origin", "null"}}, true},  // no-referrer policy
      {{{"Sec-Fetch-Site", "none"}}, true},                             // typed by hand
      {{{"Sec-Fetch-Site", "cross-site"}}, false},
      {{{"Sec-Fetch-Site", "same-site"}}, false},
      {{{"Sec-Fetch-Site", "cross-site"}, {"Origin", bizim}}, false},
      {{{"Origin", bizim}}, true},
      {{{"Origin", "http://localhost:" + std::to_string(port_)}}, true},
      {{{"Origin", "http://evil.example"}}, false},
      {{{"Origin", "null"}}, false},
      {{{"Origin", bizim + ".evil.example"}}, false},
  };
  for (const auto& [basliklar, izin] : durumlar) {
    cagrilar_.clear();
    kapatma_sayisi_ = 0;
    auto y =
        gonder("POST", "/", "sektor=kebap&il_ilce=Fatih", "application/x-www-form-urlencoded", basliklar);
    ASSERT_TRUE(y);
    EXPECT_EQ(y->status, izin ? 200 : 403);
    EXPECT_EQ(cagrilar().size(), izin ? 2u : 0u);
    auto k = gonder("GET", "/programi_kapat", "", "", basliklar);
    ASSERT_TRUE(k);
    EXPECT_EQ(kapatma_sayisi_.load(), izin ? 1 : 0);
    if (!izin) {
      EXPECT_EQ(k->status, 403);
    }
  }
  // The page itself may be loaded from anywhere: it does nothing.
  auto y = gonder("GET", "/", "", "", {{"Sec-Fetch-Site", "cross-site"}});
  ASSERT_TRUE(y);
  EXPECT_EQ(y->status, 200);
}

TEST_F(AppTest, TemplateOrRecommenderFailureGivesPlain500AndServerGoesOn) {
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

TEST(AppTemplate, UsesOnlyEscapedValuesAndMeetsThePageContract) {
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
  // Self-contained: the page must work with no network at all.
  EXPECT_THAT(s, Not(HasSubstr("http://")));
  EXPECT_THAT(s, Not(HasSubstr("https://")));
  EXPECT_THAT(s, Not(HasSubstr("src=")));
}

}  // namespace

// The same checks as a real browser meets them: Chromium sends
// Sec-Fetch-Site and, under a no-referrer policy, "Origin: null".
class AppBrowserTest : public AppTest {
 protected:
  // Whatever way the test ended, the browser must have gone with it.
  void TearDown() override {
    surucu_.durdur();
    EXPECT_EQ(gozcu_.kalintilar(), std::vector<std::string>{});
    AppTest::TearDown();
  }

  // Waits until `kosul` holds or a generous bound passes.
  template <class F>
  static bool bekle(F kosul) {
    const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!kosul()) {
      if (std::chrono::steady_clock::now() > son) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  // Made before the driver, so that it sees all of the browser.
  test_destek::surec_gozcusu gozcu_;
  tarayici::surucu surucu_;
};

TEST_F(AppBrowserTest, OwnFormAndCloseControlWorkUnderNoReferrerPolicy) {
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

  surucu_.baslat(scraper::tarayici_bul(platform::kaynak_klasoru()));
  tarayici::sayfa sayfa = surucu_.yeni_sayfa();
  const std::string adres = "http://127.0.0.1:" + std::to_string(port_) + "/";
  sayfa.git(adres, std::chrono::seconds(20));
  sayfa.tikla(sayfa.ilkini_bul("button.ara"));
  ASSERT_TRUE(bekle([&] { return cagrilar().size() == 2; }));
  EXPECT_EQ(cagrilar()[1].sektor, "kuaför");
  EXPECT_EQ(cagrilar()[1].lokasyon, "Kadıköy/İstanbul");
  ASSERT_TRUE(bekle([&] { return !sayfa.hepsini_bul("li strong").empty(); }));  // the answer was shown

  sayfa.tikla(sayfa.ilkini_bul("button.kapat"));
  EXPECT_TRUE(bekle([&] { return kapatma_sayisi_.load() == 1; }));
  surucu_.durdur();
}

TEST_F(AppBrowserTest, FormOnAnotherSiteCannotSearchOrClose) {
  // Another origin on this machine (another port), as a page the rep
  // happens to visit: it posts a search and asks for the close route.
  httplib::Server yabanci;
  const int yabanci_port = yabanci.bind_to_any_port("127.0.0.1");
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
  std::thread dinleyici([&] { yabanci.listen_after_bind(); });

  surucu_.baslat(scraper::tarayici_bul(platform::kaynak_klasoru()));
  tarayici::sayfa sayfa = surucu_.yeni_sayfa();
  sayfa.git("http://127.0.0.1:" + std::to_string(yabanci_port) + "/", std::chrono::seconds(20));
  // The forged post lands on our refusal.
  EXPECT_TRUE(bekle([&] { return sayfa.adres() == hedef + "/"; }));
  EXPECT_TRUE(bekle([&] { return !sayfa.hepsini_bul("body").empty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(cagrilar().empty());
  EXPECT_EQ(kapatma_sayisi_.load(), 0);
  surucu_.durdur();
  yabanci.stop();
  dinleyici.join();
}

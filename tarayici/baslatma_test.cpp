// The command line and the face shown to sites, without a Chromium.
#include "tarayici/baslatma.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/alt_surec.hpp"
#include "platform/yol.hpp"

namespace tarayici::ic {
namespace {

bool var_mi(const std::vector<std::string>& b, const std::string& bayrak) {
  return std::find(b.begin(), b.end(), bayrak) != b.end();
}

TEST(tarayici_baslatma, bayraklar_profili_boruyu_ve_turkceyi_ister) {
  const std::filesystem::path profil = platform::metinden_yol("/tmp/dorvek-tarayici-ğüş çalışma");
  for (bool yonetici : {false, true}) {
    SCOPED_TRACE(yonetici);
    std::vector<std::string> b = bayraklar(profil, yonetici);
    EXPECT_TRUE(var_mi(b, "--user-data-dir=/tmp/dorvek-tarayici-ğüş çalışma"));
    EXPECT_TRUE(var_mi(b, "--headless"));
    EXPECT_TRUE(var_mi(b, "--remote-debugging-pipe"));
    EXPECT_TRUE(var_mi(b, "--lang=tr-TR"));
    EXPECT_TRUE(var_mi(b, "--accept-lang=tr-TR,tr"));
    EXPECT_TRUE(var_mi(b, "--window-size=1366,768"));
    EXPECT_EQ(var_mi(b, "--no-sandbox"), yonetici);
    // No port is ever opened, and the page to open comes last.
    EXPECT_FALSE(std::any_of(b.begin(), b.end(),
                             [](const std::string& s) { return s.starts_with("--remote-debugging-port"); }));
    EXPECT_EQ(b.back(), "about:blank");
  }
}

// The flags that name a prefix, in their order.
std::vector<std::string> onekli(const std::vector<std::string>& b, const std::string& onek) {
  std::vector<std::string> sonuc;
  for (const std::string& s : b) {
    if (s.starts_with(onek)) sonuc.push_back(s);
  }
  return sonuc;
}

TEST(tarayici_baslatma, ozellik_bayraklari_birer_tane_olur) {
  struct durum {
    const char* ad;
    std::vector<std::string> once, sonra;
  };
  const durum durumlar[] = {
      {"iki açan, iki kapatan",
       {"--a", "--enable-features=X,Y", "--disable-features=P", "--b", "--enable-features=Z,X",
        "--disable-features=Q"},
       {"--a", "--enable-features=X,Y,Z", "--disable-features=P,Q", "--b"}},
      {"boş adlar ve yinelenenler",
       {"--disable-features=,P,,P", "--disable-features="},
       {"--disable-features=P"}},
      {"benzer ama başka bayraklar",
       {"--enable-features", "--enable-featuresX=1", "--disable-features-x=1"},
       {"--enable-features", "--enable-featuresX=1", "--disable-features-x=1"}},
      {"hiçbiri", {}, {}},
  };
  for (const durum& d : durumlar) EXPECT_EQ(ozellikleri_birlestir(d.once), d.sonra) << d.ad;
}

TEST(tarayici_baslatma, yardimci_surecleri_katlayan_bayraklar) {
  const std::vector<std::string> b = bayraklar("/tmp/p", false);
  EXPECT_EQ(onekli(b, "--enable-features="),
            std::vector<std::string>{"--enable-features=NetworkServiceInProcess2"});
  EXPECT_EQ(onekli(b, "--disable-features="),
            std::vector<std::string>{"--disable-features=Translate,MediaRouter,OptimizationHints,"
                                     "DialMediaRouteProvider,SpareRendererForSitePerProcess"});
  EXPECT_TRUE(var_mi(b, "--in-process-gpu"));
  EXPECT_FALSE(var_mi(b, "--no-zygote"));
}

// What the browser's own command-line parser finds in what the child
// process layer built of the flags (on Windows, one line that it splits):
// the stand-in browser says what it got.
TEST(tarayici_baslatma, bayraklar_tarayiciya_oldugu_gibi_ulasir) {
  const std::vector<std::string> b =
      bayraklar(platform::metinden_yol("/tmp/dorvek-tarayici-ğüş çalışma"), true);
  platform::alt_surec s(platform::metinden_yol(DORVEK_VEKIL_TARAYICI), b);
  const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  ASSERT_EQ(s.yaz(std::string(R"({"id":1,"method":"Browser.getVersion"})") + '\0', son),
            platform::boru_durumu::tamam);
  std::string gelen;
  while (gelen.find('\0') == std::string::npos) {
    ASSERT_EQ(s.oku(gelen, son), platform::boru_durumu::tamam);
  }
  const nlohmann::json cevap = nlohmann::json::parse(gelen.substr(0, gelen.find('\0')));
  std::vector<std::string> argv = cevap["result"]["argv"];
  ASSERT_FALSE(argv.empty());
  argv.erase(argv.begin());
  EXPECT_EQ(argv, b);
  EXPECT_EQ(onekli(argv, "--enable-features=").size(), 1u);
  EXPECT_EQ(onekli(argv, "--disable-features=").size(), 1u);
}

TEST(tarayici_baslatma, kullanici_araci_basliksiz_demez) {
  struct durum {
    const char* chromium;
    const char* siteler;
  };
  const durum durumlar[] = {
      {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/120.0.0.0 "
       "Safari/537.36",
       "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
       "Safari/537.36"},
      {"HeadlessChrome HeadlessChrome/1", "Chrome Chrome/1"},
      {"Chrome/120", "Chrome/120"},
      {"", ""},
  };
  for (const durum& d : durumlar) EXPECT_EQ(normal_kullanici_araci(d.chromium), d.siteler) << d.chromium;
}

TEST(tarayici_baslatma, istemci_ipuclari_surumu_ve_sistemi_soyler) {
  struct durum {
    const char* urun;
    const char* ua;
    const char* ana;
    const char* tam;
    const char* sistem;
  };
  const durum durumlar[] = {
      {"Chrome/156.0.8078.149", "Mozilla/5.0 (X11; Linux x86_64) Chrome/156.0.8078.149", "156",
       "156.0.8078.149", "Linux"},
      {"Chrome/120.0.1", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/120.0.1", "120", "120.0.1",
       "Windows"},
      {"Chrome/99.1", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)", "99", "99.1", "macOS"},
      // Something unexpected still gives well-formed hints.
      {"", "", "", "", "Linux"},
  };
  for (const durum& d : durumlar) {
    SCOPED_TRACE(d.urun);
    nlohmann::json i = istemci_ipuclari(d.urun, d.ua);
    EXPECT_EQ(i["brands"],
              nlohmann::json::parse(std::string(R"([{"brand":"Chromium","version":")") + d.ana + "\"}]"));
    EXPECT_EQ(i["fullVersionList"][0]["version"], d.tam);
    EXPECT_EQ(i["platform"], d.sistem);
    EXPECT_EQ(i["mobile"], false);
  }
}

}  // namespace
}  // namespace tarayici::ic

// The command line and the face shown to sites, without a Chromium.
#include "tarayici/baslatma.hpp"

#include <gtest/gtest.h>

#include <algorithm>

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

// The helpers that other tests stand on, where a fault would show there only
// as a hang or as a test that drives the wrong browser.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "test_destek/chromium.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/yerel_sunucu.hpp"

namespace test_destek {
namespace {

namespace fs = std::filesystem;

// A stop that comes before cpp-httplib's accept loop runs is lost, and the
// join then waits for ever: baslat() must return only once the loop runs.
// CTest's time-out ends a run that hangs.
TEST(test_destek_yerel_sunucu, hemen_durdurulsa_da_takilmaz_ve_yanit_verir) {
  for (int i = 0; i < 200; ++i) {
    httplib::Server s;
    yerel_sunucu calisan(s);
    calisan.baslat();
    calisan.durdur();
  }
  httplib::Server s;
  s.Get("/", [](const httplib::Request&, httplib::Response& y) { y.set_content("tamam", "text/plain"); });
  yerel_sunucu calisan(s);
  const int port = calisan.bagla();
  EXPECT_EQ(calisan.baslat(), port);
  EXPECT_EQ(calisan.adres("/x"), "http://127.0.0.1:" + std::to_string(port) + "/x");
  httplib::Client istemci("127.0.0.1", port);
  auto y = istemci.Get("/");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->body, "tamam");
  EXPECT_THROW(calisan.bagla(), std::runtime_error);
}

// Sets an environment variable, or removes it, for the life of the object.
class ortam {
 public:
  ortam(const char* ad, std::optional<std::string> deger) : ad_(ad) {
    if (const char* eski = std::getenv(ad)) eski_ = eski;
    if (deger) {
      ::setenv(ad, deger->c_str(), 1);
    } else {
      ::unsetenv(ad);
    }
  }
  ~ortam() {
    if (eski_) {
      ::setenv(ad_, eski_->c_str(), 1);
    } else {
      ::unsetenv(ad_);
    }
  }
  ortam(const ortam&) = delete;
  ortam& operator=(const ortam&) = delete;

 private:
  const char* ad_;
  std::optional<std::string> eski_;
};

TEST(test_destek_chromium, degisken_once_sonra_pathteki_calistirilabilir_chromium) {
  gecici_klasor k("test_destek_test.");
  const fs::path yazi = k.yol() / "yazi", calisir = k.yol() / "calisir";
  for (const fs::path& klasor : {yazi, calisir}) {
    fs::create_directories(klasor);
    std::ofstream(klasor / "chromium") << "#!/bin/sh\n";
  }
  fs::permissions(yazi / "chromium", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(calisir / "chromium", fs::perms::owner_all);
  fs::create_directories(k.yol() / "klasor" / "chromium");

  ortam path("PATH", (k.yol() / "klasor").string() + "::" + yazi.string() + ":" + calisir.string());
  {
    ortam secilen(TEST_CHROMIUM_DEGISKENI, std::nullopt);
    EXPECT_EQ(chromium_yolu(), calisir / "chromium");
  }
  {
    ortam secilen(TEST_CHROMIUM_DEGISKENI, "");
    EXPECT_EQ(chromium_yolu(), calisir / "chromium");
  }
  {
    ortam secilen(TEST_CHROMIUM_DEGISKENI, "/opt/baska/chrome");
    EXPECT_EQ(chromium_yolu(), "/opt/baska/chrome");
  }
  {
    ortam secilen(TEST_CHROMIUM_DEGISKENI, std::nullopt);
    ortam bos_path("PATH", yazi.string());
    EXPECT_EQ(chromium_yolu(), "chromium");
  }
}

}  // namespace
}  // namespace test_destek

#include "platform/soru.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/hata.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/konsol_yakalayici.hpp"

namespace platform {
namespace {

// Without a desktop the toolkit cannot start: the question fails, each time,
// and neither GTK nor GLib says a word about it on the console. The display
// variables are cleared and the Wayland socket directory is an empty one, so
// the test cannot reach a desktop of the machine it runs on.
TEST(soru, ekran_yoksa_sessizce_basarisiz_olur) {
  test_destek::gecici_klasor klasor("dorvek-soru-");
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("GDK_BACKEND");
  ::setenv("XDG_RUNTIME_DIR", klasor.yol().c_str(), 1);

  int basarisiz = 0;
  test_destek::konsol_yakalayici yakala(/*hata_da=*/true);
  for (int i = 0; i < 2; ++i) {
    try {
      evet_hayir_sor("G\xC3\xBCncelleme Mevcut!", "Yeni bir s\xC3\xBCr\xC3\xBCm (v2.0) mevcut.");
    } catch (const hata&) {
      ++basarisiz;
    }
  }
  const std::string yazilan = yakala.metin();

  EXPECT_EQ(basarisiz, 2);
  EXPECT_EQ(yazilan, "");
}

}  // namespace
}  // namespace platform

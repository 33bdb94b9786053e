/*
 * Checks which temporary folder is chosen, how a new one is made in it, and what a child process
 * sees as TMPDIR. The tests set the variable through a guard object whose destructor restores it,
 * even when an assertion leaves the test early. The environment belongs to the whole process, so
 * tests that touch it must not run side by side in threads.
 */
#include "platform/gecici_klasor.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/alt_surec.hpp"
#include "test_destek/gecici_klasor.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// TMPDIR for the length of one test, then as it was.
class tmpdir_degisir {
 public:
  // nullopt removes the variable, which is a different case from setting it to an empty text.
  explicit tmpdir_degisir(const std::optional<std::string>& deger) {
    if (const char* e = std::getenv("TMPDIR")) eski_ = e;
    if (deger) {
      ::setenv("TMPDIR", deger->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  ~tmpdir_degisir() {
    if (eski_) {
      ::setenv("TMPDIR", eski_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  // Empty when the variable was not set before, so that the destructor removes it instead of
  // leaving an empty one.
  std::optional<std::string> eski_;
};

TEST(gecici_klasor, kullanilabilir_tmpdir_alinir_olmayanin_yerine_tmp) {
  test_destek::gecici_klasor kendi("dorvek-tmpdir-");
  struct durum {
    std::optional<std::string> tmpdir;
    fs::path beklenen;
  } durumlar[] = {
      {kendi.yol().string(), kendi.yol()},
      {std::nullopt, "/tmp"},
      {"", "/tmp"},
      {(kendi.yol() / "olmayan").string(), "/tmp"},
  };
  for (const auto& d : durumlar) {
    // Lives for one round, so each case starts from the original environment.
    tmpdir_degisir degisir(d.tmpdir);
    EXPECT_EQ(sistem_gecici_klasoru(), d.beklenen) << d.tmpdir.value_or("(yok)");
  }
}

TEST(gecici_klasor, yeni_klasor_bos_ve_yalnizca_sahibine_acik) {
  test_destek::gecici_klasor kendi("dorvek-tmpdir-");
  tmpdir_degisir degisir(kendi.yol().string());
  const fs::path a = gecici_klasor_olustur("dorvek-profil-");
  const fs::path b = gecici_klasor_olustur("dorvek-profil-");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), kendi.yol());
  EXPECT_TRUE(a.filename().string().starts_with("dorvek-profil-"));
  EXPECT_TRUE(fs::is_empty(a));
  struct stat bilgi {};
  ASSERT_EQ(::stat(a.c_str(), &bilgi), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(bilgi.st_mode & 0777, 0700u);

  // Destroyed before `degisir`, so the values come back in reverse order: first the test's folder,
  // then the original.
  tmpdir_degisir bozuk((kendi.yol() / "olmayan").string());
  EXPECT_EQ(gecici_klasor_olustur("dorvek-profil-").parent_path(), fs::path("/tmp")) << "/tmp kullanılmalı";
}

// The child sees the folder it was given as TMPDIR, and the inherited one
// when given none.
TEST(gecici_klasor, alt_surec_verilen_klasoru_tmpdir_olarak_gorur) {
  test_destek::gecici_klasor kendi("dorvek-tmpdir-");
  test_destek::gecici_klasor cocugun("dorvek-cocuk-");
  tmpdir_degisir degisir(kendi.yol().string());
  auto tmpdir_oku = [](const fs::path& klasor) {
    // The child answers on descriptor 4, the one that oku reads, and prints no newline, so the
    // text can be compared exactly.
    alt_surec s("/bin/sh", {"-c", "printf '%s' \"$TMPDIR\" >&4"}, klasor);
    std::string cikti;
    const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // All the work is in the condition: it reads until the pipe ends, fails or the ten seconds run
    // out.
    while (s.oku(cikti, son) == boru_durumu::tamam) {
    }
    s.sonlandir(std::chrono::milliseconds(1000));
    return cikti;
  };
  EXPECT_EQ(tmpdir_oku(cocugun.yol()), cocugun.yol().string());
  EXPECT_EQ(tmpdir_oku({}), kendi.yol().string());
}

}  // namespace
}  // namespace platform

#include "platform/soru.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/hata.hpp"

namespace platform {
namespace {

// An empty directory of its own, removed with what it holds.
class gecici_klasor {
 public:
  gecici_klasor() {
    std::string sablon = (std::filesystem::temp_directory_path() / "dorvek-soru-XXXXXX").string();
    if (::mkdtemp(sablon.data()) == nullptr) throw std::runtime_error("mkdtemp: " + sablon);
    yol_ = sablon;
  }
  ~gecici_klasor() {
    std::error_code ec;
    std::filesystem::remove_all(yol_, ec);
  }
  gecici_klasor(const gecici_klasor&) = delete;
  gecici_klasor& operator=(const gecici_klasor&) = delete;

  const std::filesystem::path& yol() const { return yol_; }

 private:
  std::filesystem::path yol_;
};

// Sends this process's standard output and error into a file while it
// lives, so that the test can see whether anything was written there.
class cikti_yakalayici {
 public:
  explicit cikti_yakalayici(const std::string& dosya)
      : dosya_(dosya), eski_cikti_(::dup(STDOUT_FILENO)), eski_hata_(::dup(STDERR_FILENO)) {
    std::fflush(nullptr);
    int fd = ::open(dosya.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~cikti_yakalayici() { geri_al(); }

  // Restores the console and gives what was written meanwhile.
  std::string bitir() {
    geri_al();
    std::ifstream f(dosya_);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  void geri_al() {
    if (eski_cikti_ < 0) return;
    std::fflush(nullptr);
    ::dup2(eski_cikti_, STDOUT_FILENO);
    ::dup2(eski_hata_, STDERR_FILENO);
    ::close(eski_cikti_);
    ::close(eski_hata_);
    eski_cikti_ = eski_hata_ = -1;
  }

  std::string dosya_;
  int eski_cikti_, eski_hata_;
};

// Without a desktop the toolkit cannot start: the question fails, each time,
// and neither GTK nor GLib says a word about it on the console. The display
// variables are cleared and the Wayland socket directory is an empty one, so
// the test cannot reach a desktop of the machine it runs on.
TEST(SoruTest, EkranYoksaSessizceBasarisizOlur) {
  gecici_klasor klasor;
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("GDK_BACKEND");
  ::setenv("XDG_RUNTIME_DIR", klasor.yol().c_str(), 1);

  int basarisiz = 0;
  cikti_yakalayici yakala((klasor.yol() / "cikti").string());
  for (int i = 0; i < 2; ++i) {
    try {
      evet_hayir_sor("G\xC3\xBCncelleme Mevcut!", "Yeni bir s\xC3\xBCr\xC3\xBCm (v2.0) mevcut.");
    } catch (const hata&) {
      ++basarisiz;
    }
  }
  const std::string yazilan = yakala.bitir();

  EXPECT_EQ(basarisiz, 2);
  EXPECT_EQ(yazilan, "");
}

}  // namespace
}  // namespace platform

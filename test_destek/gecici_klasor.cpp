#include "test_destek/gecici_klasor.hpp"

#include <random>
#include <stdexcept>
#include <system_error>

namespace test_destek {

// create_directory fails on a name that exists, so a name that another
// process took meanwhile is simply tried again with other letters; this
// works alike on Linux and Windows (which has no mkdtemp).
gecici_klasor::gecici_klasor(const std::string& onek) {
  static constexpr char HARFLER[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device kaynak;
  std::mt19937 uretec(kaynak());
  std::uniform_int_distribution<size_t> harf(0, sizeof HARFLER - 2);
  const std::filesystem::path taban = std::filesystem::temp_directory_path();
  for (int deneme = 0; deneme < 100; ++deneme) {
    std::string ad = onek;
    for (int i = 0; i < 6; ++i) ad += HARFLER[harf(uretec)];
    std::error_code ec;
    if (std::filesystem::create_directory(taban / ad, ec)) {
      yol_ = taban / ad;
      std::filesystem::permissions(yol_, std::filesystem::perms::owner_all, ec);
      return;
    }
    if (ec && ec != std::errc::file_exists) break;
  }
  throw std::runtime_error("geçici klasör yapılamadı: " + (taban / onek).string());
}

gecici_klasor::~gecici_klasor() {
  std::error_code ec;
  std::filesystem::remove_all(yol_, ec);
}

}  // namespace test_destek

// Where a search finds Chromium on Linux: the packaged build beside the
// program when it is installed, otherwise the distribution's own.
#include "platform/tarayici_konumu.hpp"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/yol.hpp"

namespace platform {
namespace {

// The names a system-wide Chromium goes by, in order of preference.
const char* const SISTEM_TARAYICILARI[] = {"chromium", "chromium-browser", "google-chrome"};

}  // namespace

const char* tarayici_kurulum_ogudu() {
  return "chromium paketini kurun (Debian ve Ubuntu'da: sudo apt install chromium), sonra yeniden arayın.";
}

std::optional<std::filesystem::path> yolda_ara(std::string_view ad) {
  const char* yol_degiskeni = std::getenv("PATH");
  if (yol_degiskeni == nullptr) return std::nullopt;
  std::string_view kalan = yol_degiskeni;
  while (!kalan.empty()) {
    size_t son = kalan.find(':');
    std::string_view klasor = kalan.substr(0, son);
    kalan = son == std::string_view::npos ? std::string_view() : kalan.substr(son + 1);
    // An empty entry means the current directory, which is nowhere a
    // desktop program should pick up a browser from.
    if (klasor.empty()) continue;
    std::error_code ec;
    std::filesystem::path aday = std::filesystem::absolute(metinden_yol(klasor) / ad, ec);
    if (ec) continue;
    if (std::filesystem::is_regular_file(aday, ec) && ::access(aday.c_str(), X_OK) == 0) {
      return aday;
    }
  }
  return std::nullopt;
}

std::filesystem::path tarayici_bul(const std::filesystem::path& kaynak_klasoru) {
  std::filesystem::path paket = kaynak_klasoru / "chrome-linux64" / "chrome";
  std::error_code ec;
  if (std::filesystem::exists(paket, ec)) return paket;
  for (const char* ad : SISTEM_TARAYICILARI) {
    if (std::optional<std::filesystem::path> bulunan = yolda_ara(ad)) return *bulunan;
  }
  return paket;
}

}  // namespace platform

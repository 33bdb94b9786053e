#include "test_destek/chromium.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace test_destek {

std::filesystem::path chromium_yolu() {
  const char* secilen = std::getenv(TEST_CHROMIUM_DEGISKENI);
  if (secilen && *secilen) return secilen;
  const char* path = std::getenv("PATH");
  std::string_view kalan = path ? path : "";
  while (!kalan.empty()) {
    const size_t son = kalan.find(':');
    const std::string_view klasor = kalan.substr(0, son);
    kalan = son == std::string_view::npos ? std::string_view{} : kalan.substr(son + 1);
    if (klasor.empty()) continue;
    // Absolute, so that a test that changes its directory still finds it.
    std::filesystem::path aday = std::filesystem::absolute(std::filesystem::path(klasor) / "chromium");
    std::error_code ec;
    if (std::filesystem::is_regular_file(aday, ec) && ::access(aday.c_str(), X_OK) == 0) return aday;
  }
  return "chromium";
}

}  // namespace test_destek

#include "test_destek/chromium.hpp"

#include <cstdlib>

#include "platform/tarayici_konumu.hpp"
#include "platform/yol.hpp"

namespace test_destek {

std::filesystem::path chromium_yolu() {
  const char* secilen = std::getenv(TEST_CHROMIUM_DEGISKENI);
  if (secilen && *secilen) return platform::metinden_yol(secilen);
  // The bare name makes a launch fail and say which browser it wanted.
  return platform::yolda_ara("chromium").value_or("chromium");
}

}  // namespace test_destek

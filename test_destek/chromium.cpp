#include "test_destek/chromium.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/tarayici_konumu.hpp"
#include "platform/yol.hpp"
#include "tarayici/tarayici.hpp"

namespace test_destek {

std::filesystem::path chromium_yolu() {
  const char* secilen = std::getenv(TEST_CHROMIUM_DEGISKENI);
  if (secilen && *secilen) return platform::metinden_yol(secilen);
  // The bare name makes a launch fail and say which browser it wanted.
  return platform::yolda_ara("chromium").value_or("chromium");
}

void chromium_baslat(tarayici::surucu& s) {
  try {
    s.baslat(chromium_yolu());
    return;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "test_destek: Chromium ilk denemede açılmadı, yeniden deneniyor: %s\n", e.what());
  }
  s.baslat(chromium_yolu());
}

}  // namespace test_destek

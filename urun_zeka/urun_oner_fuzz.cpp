// The recommender on any text, valid UTF-8 or not: never empty, never a
// blank suggestion, and the same table for the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "urun_zeka/urun_zeka.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut) {
  const std::string_view metin(reinterpret_cast<const char*>(veri), boyut);
  const auto& oneriler = urun_zeka::urun_oner(metin);
  if (oneriler.empty()) std::abort();
  for (const auto& o : oneriler) {
    if (o.urun.empty() || o.ozellik.empty()) std::abort();
  }
  if (&urun_zeka::urun_oner(metin) != &oneriler) std::abort();
  return 0;
}

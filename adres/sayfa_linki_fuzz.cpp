// The page's link rule and the host parser on any text: a link only for
// what begins with http:// or https:// in any case, and the host always a
// piece of the address that holds none of the characters that end it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "adres/adres.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut) {
  const std::string_view metin(reinterpret_cast<const char*>(veri), boyut);

  const std::string on = adres::ascii_kucuk_harfle(metin.substr(0, 8));
  const bool beklenen = on.starts_with("http://") || on.starts_with("https://");
  if (adres::sayfa_linki_olabilir_mi(metin) != beklenen) std::abort();

  const std::string_view sunucu = adres::sunucu_adi(metin);
  if (!sunucu.empty()) {
    if (sunucu.data() < metin.data() || sunucu.data() + sunucu.size() > metin.data() + metin.size())
      std::abort();
    if (sunucu.find_first_of("/?#@") != std::string_view::npos) std::abort();
    if (!sunucu.starts_with('[') && sunucu.find(':') != std::string_view::npos) std::abort();
  }
  if (adres::indirme_adresi_olabilir_mi(metin)) {
    if (sunucu.empty() || !beklenen) std::abort();
    for (unsigned char c : metin) {
      if (c <= 0x20 || c >= 0x7f) std::abort();
    }
  }
  return 0;
}

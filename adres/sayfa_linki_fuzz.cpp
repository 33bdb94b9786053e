// The page's map-link rule and the host parser on any text: a link only for
// an https address whose host, as the host parser reads it, is a Google host
// with no user part and no port; and the host always a piece of the address
// that holds none of the characters that end it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "adres/adres.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut) {
  const std::string_view metin(reinterpret_cast<const char*>(veri), boyut);

  const std::string on = adres::ascii_kucuk_harfle(metin.substr(0, 8));
  const std::string_view sunucu = adres::sunucu_adi(metin);
  if (adres::harita_linki_mi(metin)) {
    if (on != "https://") std::abort();
    // Up to a backslash, which a browser takes for a slash, the host is all
    // of the authority.
    const std::string_view yetki = metin.substr(8, metin.substr(8).find_first_of("/?#\\"));
    if (yetki.find_first_of("@:") != std::string_view::npos) std::abort();
    const std::string kucuk = adres::ascii_kucuk_harfle(yetki);
    if (!kucuk.starts_with("google.") && !kucuk.starts_with("www.google.") &&
        !kucuk.starts_with("maps.google.") && !kucuk.starts_with("ipv4.google.") &&
        !kucuk.starts_with("ipv6.google."))
      std::abort();
  }

  if (!sunucu.empty()) {
    if (sunucu.data() < metin.data() || sunucu.data() + sunucu.size() > metin.data() + metin.size())
      std::abort();
    if (sunucu.find_first_of("/?#@") != std::string_view::npos) std::abort();
    if (!sunucu.starts_with('[') && sunucu.find(':') != std::string_view::npos) std::abort();
  }
  if (adres::indirme_adresi_olabilir_mi(metin)) {
    if (sunucu.empty() || (on.substr(0, 7) != "http://" && on != "https://")) std::abort();
    for (unsigned char c : metin) {
      if (c <= 0x20 || c >= 0x7f) std::abort();
    }
  }
  return 0;
}

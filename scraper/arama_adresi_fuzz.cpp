// The search address for any sector and place: the fixed frame around a
// path that holds only unreserved characters and %XX, and that decodes to
// exactly "<place> <sector>". The input is the sector, a NUL, the place.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scraper/scraper.hpp"

namespace {

int onaltilik(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case is never written
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut) {
  const std::string girdi(reinterpret_cast<const char*>(veri), boyut);
  const size_t ayrac = girdi.find('\0');
  const std::string sektor = girdi.substr(0, ayrac);
  const std::string lokasyon = ayrac == std::string::npos ? std::string() : girdi.substr(ayrac + 1);

  const std::string site = "https://www.google.com";
  const std::string adres = scraper::arama_adresi(sektor, lokasyon, site);
  const std::string bas = site + "/maps/search/", son = "?hl=tr";
  if (!adres.starts_with(bas) || !adres.ends_with(son)) std::abort();
  const std::string yol = adres.substr(bas.size(), adres.size() - bas.size() - son.size());

  std::string cozulen;
  for (size_t i = 0; i < yol.size(); ++i) {
    const char c = yol[i];
    if (c == '%') {
      if (i + 2 >= yol.size()) std::abort();
      const int y = onaltilik(yol[i + 1]), a = onaltilik(yol[i + 2]);
      if (y < 0 || a < 0) std::abort();
      const char b = static_cast<char>(y * 16 + a);
      // What could stand for itself is never encoded.
      if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' ||
          b == '.' || b == '-' || b == '~')
        std::abort();
      cozulen.push_back(b);
      i += 2;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '.' || c == '-' || c == '~') {
      cozulen.push_back(c);
    } else {
      std::abort();
    }
  }
  if (cozulen != lokasyon + " " + sektor) std::abort();
  return 0;
}

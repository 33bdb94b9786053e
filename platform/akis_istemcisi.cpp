// What is the same for both systems' streaming clients: built on akis alone.

#include "platform/akis_istemcisi.hpp"

#include <string>

namespace platform {

kisa_yanit kisa_istek(const akis_istegi& istek, std::size_t sinir) {
  akis a(istek);
  kisa_yanit y;
  y.durum = a.durum();
  std::string parca;
  while (a.oku(parca)) {
    if (parca.size() > sinir - y.govde.size()) {
      throw akis_basarisiz(akis_hatasi::diger, "yanıt " + std::to_string(sinir) + " bayttan büyük");
    }
    y.govde += parca;
  }
  return y;
}

}  // namespace platform

// Placeholder until the catalogue lands.
#include "urun_zeka/urun_zeka.hpp"

namespace urun_zeka {
const std::vector<urun_onerisi>& urun_oner(std::string_view) {
  static const std::vector<urun_onerisi> bos;
  return bos;
}
}  // namespace urun_zeka

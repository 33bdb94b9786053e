// On Windows the job object that holds Chromium ends its helpers with it.
#include "tarayici/yardimci.hpp"

namespace tarayici::ic {

std::vector<yardimci_sureci> yardimcilari_bul(int) { return {}; }

void yardimcilari_bekle(const std::vector<yardimci_sureci>&, std::chrono::steady_clock::time_point) {}

}  // namespace tarayici::ic

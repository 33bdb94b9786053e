// The browser's place depends on the system, which only platform/ knows.
#include "platform/tarayici_konumu.hpp"

#include "scraper/scraper.hpp"

namespace scraper {

std::filesystem::path tarayici_bul(const std::filesystem::path& kaynak_klasoru) {
  return platform::tarayici_bul(kaynak_klasoru);
}

}  // namespace scraper

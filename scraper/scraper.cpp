// Placeholder until the finder lands.
#include "scraper/scraper.hpp"

namespace scraper {
std::vector<firma_kaydi> google_maps_bot(const std::string&, const std::string&) { return {}; }
}  // namespace scraper

#pragma once
// The business finder: a Google Maps search in a headless Chromium that
// reads up to 15 businesses (name, telephone, map link).

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace scraper {

// One business found. Fields in this order; `puan` and `mail` are always
// "-", `durum` always "Potansiyel".
struct firma_kaydi {
  std::string firma_adi;
  std::string puan;
  std::string telefon;
  std::string mail;
  std::string durum;
  std::string link;
};

// Runs one search for `sektor` in `lokasyon` with the built-in settings and
// returns 0 to 15 records in the order of the result page. A failure inside
// the search prints "KRİTİK HATA: ..." and gives the empty list; only a
// driver that cannot be started or stopped makes the call throw.
std::vector<firma_kaydi> google_maps_bot(const std::string& sektor, const std::string& lokasyon);

}  // namespace scraper

#pragma once
// The product recommender: which printed and promotional products to offer
// the businesses of a sector. Self-contained (standard library only), so
// outside tools can compile against this header and urun_zeka.cpp alone.

#include <string>
#include <string_view>
#include <vector>

namespace urun_zeka {

// One product suggestion, both texts UTF-8 and shown to the rep as they are.
struct urun_onerisi {
  std::string urun;     // the product
  std::string ozellik;  // what sets this offer apart
};

// Classifies `sektor_kelimesi` (UTF-8, as the rep typed it) by the ordered
// keyword map and returns the matched sector's suggestions, or the general
// list of five when no keyword occurs. Never empty, never fails; the list
// lives in constant tables for the life of the program. Safe on any thread.
const std::vector<urun_onerisi>& urun_oner(std::string_view sektor_kelimesi);

}  // namespace urun_zeka

#pragma once
// The recommender's tables and lower-casing, opened up for its test only;
// the rest of the program goes through urun_zeka.hpp.
//
// urun_zeka.cpp must build with urun_zeka.hpp alone, so it cannot include
// this header: it defines each name below with these exact types, built
// only from standard types and urun_onerisi. Change both files together.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "urun_zeka/urun_zeka.hpp"

namespace urun_zeka::ic {

// A sector category's code, such as "GIDA_SERVIS". Never leaves urun_oner.
using kategori_kodu = std::string_view;

// One row of the keyword map: the category and its keywords, in the order
// in which they are tried.
using kelime_satiri = std::pair<kategori_kodu, std::vector<std::string_view>>;

// Each category's suggestions, in the order the page shows them.
extern const std::map<kategori_kodu, std::vector<urun_onerisi>> katalog;

// The five suggestions for a text in which no keyword occurs.
extern const std::vector<urun_onerisi> genel_oneriler;

// The eleven rows, tried in this order; every row's code is a key of
// `katalog`.
extern const std::vector<kelime_satiri> kelime_haritasi;

// Returns `metin` with A-Z, Ç Ğ Ö Ş Ü, İ and U+212A KELVIN SIGN replaced by
// their Unicode default full lower-case forms ("İ" becomes "i" + U+0307),
// and every other byte, valid UTF-8 or not, unchanged.
std::string kucuk_harfe_cevir(std::string_view metin);

}  // namespace urun_zeka::ic

#pragma once
// The steps of reading a result page, opened up for the finder's test only;
// the rest of the program goes through scraper.hpp. scraper.cpp includes
// this header, so a definition that drifts from it does not compile.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace scraper::ic {

// The longest business name and telephone a record keeps, in characters
// (code points): a label longer than any real business's (a page can put a
// megabyte into one) is cut there, and "…" marks the cut.
inline constexpr std::size_t EN_UZUN_ISIM = 200;
inline constexpr std::size_t EN_UZUN_TELEFON = 40;

// The business name from a listing's "aria-label": "İsimsiz" when absent or
// empty, otherwise the text before the first "·", trimmed of Unicode white
// space (which may leave it empty), cut at EN_UZUN_ISIM.
std::string isim_temizle(const std::optional<std::string>& etiket);

// The number from a telephone button's "aria-label": every "Telefon:"
// removed, then trimmed of Unicode white space, cut at EN_UZUN_TELEFON.
std::string telefon_temizle(const std::string& etiket);

// Whether `adres` is on a consent host: its host begins with `on_ek`, which
// must not be empty.
bool onay_sayfasi_mi(std::string_view adres, std::string_view on_ek);

// The path of an absolute address, from its first "/" after the host up to
// the query or fragment; empty when it has none.
std::string_view adres_yolu(std::string_view adres);

// Whether `adres` is a page of the site searched: its host is one of
// Google's (adres::google_sunucusu_mu) or that of `site_adresi`, the
// stand-in a test searches on.
bool sitenin_sayfasi_mi(std::string_view adres, std::string_view site_adresi);

// Whether `adres` is Google's unusual-traffic page: its path begins with
// "/sorry/" and it is a page of the site searched.
bool engel_sayfasi_mi(std::string_view adres, std::string_view site_adresi);

// Whether `adres` is a place page of Maps: a page of the site searched
// whose path holds "/maps/place/".
bool tek_yer_adresi_mi(std::string_view adres, std::string_view site_adresi);

}  // namespace scraper::ic

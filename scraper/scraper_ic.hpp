#pragma once
// The steps of reading a result page, opened up for the finder's test only;
// the rest of the program goes through scraper.hpp. scraper.cpp includes
// this header, so a definition that drifts from it does not compile.

#include <optional>
#include <string>
#include <string_view>

namespace scraper::ic {

// The business name from a listing's "aria-label": "İsimsiz" when absent or
// empty, otherwise the text before the first "·", trimmed of Unicode white
// space (which may leave it empty).
std::string isim_temizle(const std::optional<std::string>& etiket);

// The number from a telephone button's "aria-label": every "Telefon:"
// removed, then trimmed of Unicode white space.
std::string telefon_temizle(const std::string& etiket);

// Whether `adres` is on a consent host: its host begins with `on_ek`, which
// must not be empty.
bool onay_sayfasi_mi(std::string_view adres, std::string_view on_ek);

// The path of an absolute address, from its first "/" after the host up to
// the query or fragment; empty when it has none.
std::string_view adres_yolu(std::string_view adres);

// Whether `sunucu` (a host name, any case) is one of Google's:
// google.<tld>, google.com.<cc> or google.co.<cc>, with or without a
// subdomain in front.
bool google_sunucusu_mu(std::string_view sunucu);

// Whether `adres` is Google's unusual-traffic page: its path begins with
// "/sorry/" and its host is Google's or that of `site_adresi`.
bool engel_sayfasi_mi(std::string_view adres, std::string_view site_adresi);

// Whether `adres` is a place page of Maps: its path holds "/maps/place/".
bool tek_yer_adresi_mi(std::string_view adres);

}  // namespace scraper::ic

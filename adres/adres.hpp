#pragma once
// Web addresses as the program meets them from outside: the host of an
// address, and the two rules that decide what may be done with one. The
// rules differ on purpose: a link on our page must lead to Google Maps,
// while an address handed to the desktop's opener must be a whole, plain web
// address with a host. Standard library only.

#include <string>
#include <string_view>

namespace adres {

// `metin` with A-Z turned into a-z; every other byte, UTF-8 or not, as it
// is. For protocol words (schemes, header values), never for the rep's
// texts.
std::string ascii_kucuk_harfle(std::string_view metin);

// The host of an absolute address ("scheme://[user@]host[:port]..."),
// without user info and port, as written (no lower-casing). An IPv6 literal
// keeps its brackets. Empty when there is no "://", or an opened bracket
// never closes.
std::string_view sunucu_adi(std::string_view adres);

// Whether `sunucu` (a host name, any case) is one of Google's own web
// hosts: "google.com", "google.<cc>", "google.com.<cc>" or "google.co.<cc>"
// for a two-letter country <cc>, alone or after one of "www.", "maps.",
// "ipv4." and "ipv6." (where the unusual-traffic page may send a search).
// Any other subdomain is not taken: some of Google's hosts serve what their
// users put there.
bool google_sunucusu_mu(std::string_view sunucu);

// Whether the page may make `adres` a clickable map link: "https://" (in
// any case), then a Google host as google_sunucusu_mu says, then the end or
// one of "/?#\\". A listing's page can end on any address, our own close
// route included; anything else is shown as text. The page's script holds
// the same rule for the lead book (sayfa/betik/metin.js); the cases in
// testdata/harita_linkleri.json hold both to it.
bool harita_linki_mi(std::string_view adres);

// Whether the update checker may hand `adres` to the desktop's opener: an
// absolute http or https address (scheme in any case) with a non-empty
// host, all in printable ASCII without blanks.
bool indirme_adresi_olabilir_mi(std::string_view adres);

}  // namespace adres

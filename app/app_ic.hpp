#pragma once
// The web application's request reading, opened up for its tests and fuzz
// targets; the rest of the program goes through app.hpp. The files that
// define these (sayfa.cpp, app.cpp) include this header, so a declaration
// that drifts from its definition fails to compile.

#include <cstddef>
#include <map>
#include <string>

#include "scraper/scraper.hpp"

namespace httplib {
struct Request;
}

namespace app::ic {

// The largest request body the server takes (two short form fields need a
// few hundred bytes); a larger one is refused before it is read.
inline constexpr std::size_t GOVDE_SINIRI = std::size_t{64} * 1024;

// The largest url-encoded form, in whatever case its Content-Type is written.
inline constexpr std::size_t FORM_SINIRI = std::size_t{8} * 1024;

// The most headers a request may have, counting the four that cpp-httplib
// adds itself (REMOTE_ADDR, REMOTE_PORT, LOCAL_ADDR, LOCAL_PORT); a browser
// sends about fifteen.
inline constexpr std::size_t BASLIK_SINIRI = 100;

using form_alanlari = std::map<std::string, std::string>;

// The form fields of a posted request, from its body alone (never the
// address's query): url-encoded or multipart, the Content-Type's media type
// in any case; the first value of a name wins; multipart parts that carry a
// file name are no fields. Empty for any other body.
form_alanlari formu_oku(const httplib::Request& istek);

// The state of the results that the page is told as data-arama on
// #sonuclar: "tamam" (records), "bos" (none found) or "hata" (failed).
const char* arama_durumu_adi(scraper::arama_durumu durum);

// The page's Turkish message for a failed search, beginning with "Arama
// yapılamadı": what went wrong and what the rep can do about it. Empty for
// a search that found something or nothing.
std::string arama_hata_mesaji(const scraper::arama_sonucu& sonuc);

// The title of the program's page.
inline constexpr const char* SAYFA_BASLIGI = "DORVEK - Müşteri Bulucu";

// Whether an answer to GET / is DORVEK's own, by which a program started a
// second time knows that the first copy holds the port: its page (200 with
// the page's title), or the page of a copy started without its templates
// folder (500 with that refusal's title), which is still the rep's program
// and says what to do. No other 500 counts: a plain "500 Internal Server
// Error" names nobody.
bool dorvek_yaniti_mi(int durum, const std::string& govde);

}  // namespace app::ic

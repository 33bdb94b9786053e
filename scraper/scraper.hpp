#pragma once
// The business finder: a Google Maps search in a headless Chromium that
// reads up to 15 businesses (name, telephone, map link).

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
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

// The columns of a record wherever it is shown or saved, in the order of
// its fields: the field's name (the page's template and the lead book use
// it), the header of the page's table, and the header of the exported and
// imported files.
struct firma_sutunu {
  const char* alan;
  const char* tablo_basligi;
  const char* dosya_basligi;
  std::string firma_kaydi::*deger;
};
inline constexpr std::array<firma_sutunu, 6> FIRMA_SUTUNLARI{{
    {"firma_adi", "Firma Adı", "Firma Adı", &firma_kaydi::firma_adi},
    {"puan", "Puan", "Puan", &firma_kaydi::puan},
    {"telefon", "Telefon", "Telefon", &firma_kaydi::telefon},
    {"mail", "E-posta", "E-posta", &firma_kaydi::mail},
    {"durum", "Durum", "Durum", &firma_kaydi::durum},
    {"link", "Harita", "Harita Bağlantısı", &firma_kaydi::link},
}};

// How a search ended. A caller that must tell the rep what happened looks
// at this, never at whether the list is empty.
enum class arama_durumu {
  bulundu,               // at least one business recorded
  bulunamadi,            // the result page listed nothing that could be read
  tarayici_yok,          // no browser executable where it was looked for
  ulasilamadi,           // the site could not be reached (no network, DNS, refused)
  zamaninda_yuklenmedi,  // the site's page did not finish loading in time
  engellendi,            // Google answered with its unusual-traffic page
  onay_gecilemedi,       // Google's consent page could not be got past
  diger,                 // any other failure; `ayrinti` says what
};

// The outcome of one search: the records (empty on every failure), how it
// ended and, on a failure, the message of its "KRİTİK HATA: " line without
// that prefix, control characters shown as '?'.
struct arama_sonucu {
  std::vector<firma_kaydi> kayitlar;
  arama_durumu durum = arama_durumu::bulunamadi;
  std::string ayrinti;
};

// The outcome of a search that ran to its end with these records: found,
// or none found when there are none.
arama_sonucu biten_arama(std::vector<firma_kaydi> kayitlar);

// The built-in settings of a search.
inline constexpr const char* GOOGLE_ADRESI = "https://www.google.com";
inline constexpr std::chrono::milliseconds ILK_BEKLEME{4000};
inline constexpr std::chrono::milliseconds TIKLAMA_BEKLEMESI{2000};
inline constexpr std::chrono::milliseconds GEZINME_ZAMAN_ASIMI{60000};
// How long one listing may take beyond its pause after the click; a page
// that has not done its part by then no longer answers.
inline constexpr std::chrono::milliseconds ILAN_PAYI{5000};
// Google's "before you continue" page lives on consent.google.com (and the
// country domains after it).
inline constexpr const char* ONAY_SUNUCUSU_ON_EKI = "consent.google.";
// The environment variable that, set to a file's path, has every search
// write each DevTools message it exchanges with Chromium, with its time, to
// the end of that file (tarayici::surucu::izle): what to send when Google
// has changed its pages and searches no longer read them. Unset, nothing is
// written.
inline constexpr const char* IZ_DEGISKENI = "DORVEK_IZ";
// How many listings one search opens at most.
inline constexpr std::size_t EN_COK_ILAN = 15;

// The points of a search that a measuring tool may time.
enum class tarama_asamasi {
  tarayici_acildi,  // Chromium launched and its page opened
  sayfa_yuklendi,   // the result page loaded (consent answered, if any)
  ilan_bitti,       // one listing done, recorded or skipped
};

// Where a search goes and how long it waits. The program always uses the
// defaults; tests and tools point it at a stand-in site.
struct tarama_ayarlari {
  // Scheme and host (and, for stand-ins, a leading path) of the site.
  std::string site_adresi = GOOGLE_ADRESI;
  // The browser executable; empty means tarayici_bul(kaynak klasörü).
  std::filesystem::path tarayici_yolu;
  std::chrono::milliseconds ilk_bekleme = ILK_BEKLEME;
  std::chrono::milliseconds tiklama_beklemesi = TIKLAMA_BEKLEMESI;
  std::chrono::milliseconds gezinme_zaman_asimi = GEZINME_ZAMAN_ASIMI;
  std::chrono::milliseconds ilan_payi = ILAN_PAYI;
  // A page whose host begins with this is a consent page and is answered
  // once; empty means no page is ever taken for one.
  std::string onay_sunucusu_on_eki = ONAY_SUNUCUSU_ON_EKI;
  // Called on the searching thread at each stage when set.
  std::function<void(tarama_asamasi)> asama_bildirimi;
  // When set, asked on the searching thread before the browser is
  // launched, after the result page has loaded, every VAZGECME_ARALIGI of
  // the pauses and between listings; once it says true the search ends
  // there (browser closed, profile removed) and opens nothing more.
  std::function<bool()> vazgecildi_mi;
};

// How often a pause of the search asks whether it is still wanted.
inline constexpr std::chrono::milliseconds VAZGECME_ARALIGI{100};

// Removes what earlier runs of the program left in the temporary folder:
// the browser profiles of searches that were cut off (the close control, a
// killed program) whose Chromium no longer runs. Never throws.
void artiklari_temizle();

// Runs one search for `sektor` in `lokasyon` and tells how it ended. The
// console lines are google_maps_bot's. A result page that Google answered
// with its unusual-traffic page (a path under /sorry/ on a Google host or
// the site's own host), right after the load or after the first pause, is
// a failure (engellendi); its robot check is never answered. A search whose
// `vazgecildi_mi` says true ends as `diger`, its records dropped. A search that
// Maps took straight to one business (the address under /maps/place/ and
// no listing links after the pause) records that business. Throws where
// google_maps_bot throws.
arama_sonucu isletme_ara(const std::string& sektor, const std::string& lokasyon,
                         const tarama_ayarlari& ayarlar = {});

// Runs one search for `sektor` in `lokasyon` with the built-in settings and
// returns 0 to 15 records in the order of the result page. A failure inside
// the search, a Chromium that is missing or cannot be launched included,
// prints "KRİTİK HATA: ..." and gives the empty list; except once listings
// are being read: a listing that fails is left out, and when the page stops
// answering (a listing not done within its pause and ILAN_PAYI, a browser
// that died) no further one is opened. The records made are then returned,
// also when closing the browser fails, which is printed as
// "KRİTİK HATA: ..." all the same. The call itself throws
// only when the driver cannot be stopped at the end (its profile directory
// cannot be removed) or memory runs out. Before it starts, what earlier runs
// of the program left behind is swept (tarayici::artiklari_temizle).
std::vector<firma_kaydi> google_maps_bot(const std::string& sektor, const std::string& lokasyon);

// The same search with the given settings. Both forms are isletme_ara's
// records alone.
std::vector<firma_kaydi> google_maps_bot(const std::string& sektor, const std::string& lokasyon,
                                         const tarama_ayarlari& ayarlar);

// The search address for `lokasyon` + " " + `sektor`: `site_adresi`, then
// "/maps/search/", the UTF-8 bytes of the text percent-encoded (only
// A-Z a-z 0-9 _ . - ~ stay as they are, "/" included in the encoded), then
// "?hl=tr".
std::string arama_adresi(const std::string& sektor, const std::string& lokasyon,
                         const std::string& site_adresi = GOOGLE_ADRESI);

// The browser that a search launches when its settings name none: the
// packaged build under `kaynak_klasoru` when it exists, otherwise (on Linux)
// the first Chromium found on PATH, otherwise the packaged build's path,
// which then does not exist.
std::filesystem::path tarayici_bul(const std::filesystem::path& kaynak_klasoru);

}  // namespace scraper

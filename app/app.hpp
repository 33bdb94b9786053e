#pragma once
// The local web application: one page on 127.0.0.1:5000 with the search
// form, a search when the form is posted, and the close control.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/ekip.hpp"
#include "scraper/scraper.hpp"
#include "urun_zeka/urun_zeka.hpp"

namespace httplib {
class Server;
}

namespace app {

// The program's version text: shown on the page, compared as exact text
// with what the update server publishes.
inline constexpr const char* MEVCUT_SURUM = "1.0";

// The address of the update information document; its host is fixed at
// build time.
extern const char* const VERSIYON_URL;

inline constexpr const char* DINLEME_ADRESI = "127.0.0.1";
inline constexpr int PORT = 5000;
// How long after start the page is opened in the rep's own browser.
inline constexpr std::chrono::seconds SAYFA_ACMA_GECIKMESI{1};
inline constexpr const char* SAYFA_SABLONU = "index.html";

// How many searches drive a Chromium at once (each takes some 400 MB and
// the machine's cores); a further search waits for a place.
inline constexpr std::size_t ESZAMANLI_ARAMA_SINIRI = 2;
// How many searches may wait for a place; one more gets the "another search
// is running" answer at once, so that waiting searches never hold every
// worker of the server.
inline constexpr std::size_t BEKLEYEN_ARAMA_SINIRI = 6;
// How long a search waits for a place: as long as one whole search may take
// (the page load's bound, the first pause and a pause for every listing).
inline constexpr std::chrono::milliseconds ARAMA_BEKLEME_SINIRI =
    scraper::GEZINME_ZAMAN_ASIMI + scraper::ILK_BEKLEME +
    scraper::TIKLAMA_BEKLEMESI * static_cast<long>(scraper::EN_COK_ILAN);
// How often a search waiting for a place, and a running one, look whether
// the rep is still waiting for it (a reloaded or closed tab is not).
inline constexpr std::chrono::milliseconds ISTEMCI_DENETIM_ARALIGI{100};
// The server's workers: those that searches may hold, running or waiting,
// and as many again for page views and everything else.
inline constexpr std::size_t SAYFA_ISCI_SAYISI = 8;
inline constexpr std::size_t ISCI_SAYISI = ESZAMANLI_ARAMA_SINIRI + BEKLEYEN_ARAMA_SINIRI + SAYFA_ISCI_SAYISI;

// What a search and the close control call. The program always uses the
// defaults; tests put fakes in their place.
struct uygulama_ayarlari {
  std::filesystem::path sablon_klasoru;
  int port = PORT;
  std::function<std::vector<urun_zeka::urun_onerisi>(const std::string& sektor)> urun_oner =
      [](const std::string& sektor) { return urun_zeka::urun_oner(sektor); };
  // The business finder; the page shows what its outcome says.
  std::function<scraper::arama_sonucu(const std::string& sektor, const std::string& lokasyon)> isletme_ara =
      [](const std::string& sektor, const std::string& lokasyon) {
        return scraper::isletme_ara(sektor, lokasyon);
      };
  std::function<void()> programi_kapat;  // empty: end the process at once, status 0
  std::chrono::milliseconds arama_bekleme_siniri = ARAMA_BEKLEME_SINIRI;
  // The team's connection: its file's folder and the server's trust.
  ekip::ekip_ayarlari ekip;
  // The finder that can be told nobody waits for it any more
  // (`vazgecildi_mi` true: the client has gone), used in place of
  // isletme_ara when set; the program sets it to the real finder.
  std::function<scraper::arama_sonucu(const std::string& sektor, const std::string& lokasyon,
                                      const std::function<bool()>& vazgecildi_mi)>
      vazgecilebilir_isletme_ara;
  // How often a waiting search looks whether its client is still there.
  std::chrono::milliseconds istemci_denetim_araligi = ISTEMCI_DENETIM_ARALIGI;
  // Told after every change at the search gate how many searches run and
  // how many wait (with the gate's lock held; it must not call the server).
  std::function<void(std::size_t calisan, std::size_t bekleyen)> sira_bildirimi;
};

// Registers the routes, the request checks, the error answers and the
// server's limits, time-outs and worker pool on `sunucu`. Call it before the server binds
// its port: TCP_NODELAY is set on the listening socket as it is bound, and
// accepted connections inherit it. The server must end up listening on
// `ayarlar.port` of the loopback address: requests naming another host or
// port are refused.
void rotalari_kur(httplib::Server& sunucu, const uygulama_ayarlari& ayarlar);

// Set-up, once, on the launcher's thread: template folder, the driver's
// browser-builds variable, the routes. Throws on failure.
void kur();

// Starts the update checker and the browser timer, then serves on
// 127.0.0.1:5000 on the calling thread until the server stops. Throws when
// the server cannot start (port taken) or fails while running.
void baslat();

// Opens http://127.0.0.1:5000 in the default web browser; the outcome is not
// looked at.
void tarayiciyi_ac();

}  // namespace app

#pragma once
// The team's book on the program's side: the rep's connection to the firm's
// CouchDB (kept here, never by the page) and the /ekip/ route through which
// the page's PouchDB replicates with the team's database.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace app::ekip {

// A _bulk_docs of a first push carries thousands of leads at once; every
// other route keeps the server's small cap.
inline constexpr std::size_t GOVDE_SINIRI = std::size_t{16} * 1024 * 1024;

// How many /ekip/ requests may be open at once. Each holds a server worker
// for as long as it runs (a live _changes feed for minutes), so page views,
// searches and the close control keep the rest: of the server's 16 workers,
// 8 serve pages, and 2 of those stay the page's. One syncing tab holds its
// live feed and, while it catches up, as many as five short requests beside
// it (checkpoints both ways, the database's info, _revs_diff, _bulk_docs);
// with fewer places its replication is refused now and then, and starts
// over two seconds later each time.
inline constexpr std::size_t ACIK_AKIS_SINIRI = 6;

// How long the team's server may stay silent within an answer: well above
// the 10 s heartbeat of PouchDB's live feed.
inline constexpr std::chrono::seconds SUNUCU_BEKLEME_SURESI{60};

struct ekip_ayarlari {
  // Where the connection file lives; empty: the system's settings folder.
  std::filesystem::path klasor;
  // Trusted roots instead of the system's (tests); empty: the system's.
  std::string ca_dosyasi;
  std::chrono::seconds sunucu_bekleme_suresi = SUNUCU_BEKLEME_SURESI;
};

// Whether `yol` (a request's decoded path) belongs to the team's routes:
// the connection's and the forwarding route's.
bool ekip_yolu_mu(const std::string& yol);
// Whether it is the forwarding route, which takes bodies up to GOVDE_SINIRI.
bool vekil_yolu_mu(const std::string& yol);

// Reads the connection saved earlier (a damaged file is reported on the
// console and kept aside) and registers GET, POST and DELETE
// /ekip-baglantisi and the /ekip/ route on `sunucu`. The request checks
// (host, origin, sizes) are the caller's.
void rotalari_kur(httplib::Server& sunucu, const ekip_ayarlari& ayarlar);

}  // namespace app::ekip

// A new rep's first pull of the team's book through the program: 50,000
// documents on the CouchDB stand-in (express-pouchdb in memory), pulled
// through /ekip/ as PouchDB's replication does it: _changes in batches,
// _bulk_get of each batch, a _local/ checkpoint after each. The program's
// server runs in a child process of its own, so that its memory is its own.
// Prints the time, the documents per second, and the server's memory.
//
//   ekip_bench [DOCUMENTS] [BATCH]    (defaults: 50000, 1000 as the page's sync asks)

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/ekip_ortami.hpp"
#include "test_destek/couch_sunucusu.hpp"
#include "test_destek/gecici_klasor.hpp"

namespace {

using json = nlohmann::json;
using saat = std::chrono::steady_clock;
using ekip_ortami::bellek_kb;
using ekip_ortami::EKIP;

}  // namespace

int main(int argc, char** argv) {
  const int belge_sayisi = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int parti = argc > 2 ? std::atoi(argv[2]) : 1000;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dorvek-bench", 1);

  test_destek::couch_sunucusu couch;
  const auto dolum_basi = saat::now();
  const bool dolu = ekip_ortami::ekibi_doldur(couch, DORVEK_EKIP_KUR, belge_sayisi, [](int i) {
    return std::pair{"ad:kuafor " + std::to_string(i) + "|0212555" + std::to_string(i),
                     "https://www.google.com/maps/place/kuafor-" + std::to_string(i)};
  });
  if (!dolu) return 1;
  std::printf("ekip_bench: %d belge sunucuya yazıldı (%.1f s)\n", belge_sayisi,
              std::chrono::duration<double>(saat::now() - dolum_basi).count());

  test_destek::gecici_klasor klasor("dorvek_ekip_bench_");
  const ekip_ortami::sunucu_cocugu program(klasor.yol());
  const pid_t cocuk = program.pid();
  const long bos_bellek = bellek_kb(cocuk, "VmRSS:");
  if (!program.baglan(couch)) return 1;

  httplib::Client c("127.0.0.1", program.port());
  c.set_read_timeout(120);
  const httplib::Headers sayfadan = {{"Sec-Fetch-Site", "same-origin"}};

  const auto bas = saat::now();
  std::string son = "0";
  long alinan = 0;
  std::size_t bayt = 0;
  std::string kontrol_rev;
  for (int tur = 0;; ++tur) {
    auto d =
        c.Get("/ekip/_changes?style=all_docs&since=" + son + "&limit=" + std::to_string(parti), sayfadan);
    if (!d || d->status != 200) {
      std::fprintf(stderr, "_changes başarısız\n");
      break;
    }
    const json degisiklikler = json::parse(d->body);
    const json& sonuclar = degisiklikler["results"];
    if (sonuclar.empty()) break;
    json istenen = json::array();
    for (const auto& s : sonuclar) {
      for (const auto& r : s["changes"]) istenen.push_back({{"id", s["id"]}, {"rev", r["rev"]}});
    }
    auto g = c.Post("/ekip/_bulk_get?revs=true&attachments=true", sayfadan, json{{"docs", istenen}}.dump(),
                    "application/json");
    if (!g || g->status != 200) {
      std::fprintf(stderr, "_bulk_get başarısız\n");
      break;
    }
    bayt += d->body.size() + g->body.size();
    alinan += static_cast<long>(json::parse(g->body)["results"].size());
    son = degisiklikler["last_seq"].dump();
    json nokta = {{"last_seq", degisiklikler["last_seq"]}, {"session_id", "bench"}};
    if (!kontrol_rev.empty()) nokta["_rev"] = kontrol_rev;
    auto k = c.Put("/ekip/_local/bench-cekme", sayfadan, nokta.dump(), "application/json");
    if (k && k->status == 201) kontrol_rev = json::parse(k->body)["rev"];
  }
  const double sure = std::chrono::duration<double>(saat::now() - bas).count();
  std::printf("ekip_bench: ilk çekme %ld belge, partiler %d: %.1f s (%.0f belge/s, %.1f MB)\n", alinan, parti,
              sure, alinan / sure, bayt / 1e6);
  std::printf("ekip_bench: programın belleği: boşta %ld kB, sonra %ld kB, en çok %ld kB\n", bos_bellek,
              bellek_kb(cocuk, "VmRSS:"), bellek_kb(cocuk, "VmHWM:"));
  // The validation's design document comes along, as PouchDB would pull it.
  return alinan >= belge_sayisi ? 0 : 1;
}

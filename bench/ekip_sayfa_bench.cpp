// A new rep's first pull of the team's book into the page: 50,000 documents
// of ten reps on the CouchDB stand-in, pulled by the page's own sync
// (PouchDB's live replication in headless Chromium) through the program's
// /ekip/ route into the page's IndexedDB. The program's server runs in a
// child process of its own, so that its memory is its own. Prints the time
// until the page is up to date and the page's and the program's memory.
//
//   ekip_sayfa_bench [DOCUMENTS]    (default: 50000)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "app/app.hpp"
#include "bench/ekip_ortami.hpp"
#include "tarayici/tarayici.hpp"
#include "test_destek/chromium.hpp"
#include "test_destek/couch_sunucusu.hpp"
#include "test_destek/gecici_klasor.hpp"

namespace {

using json = nlohmann::json;
using saat = std::chrono::steady_clock;
using ekip_ortami::bellek_kb;

}  // namespace

int main(int argc, char** argv) {
  const int belge_sayisi = argc > 1 ? std::atoi(argv[1]) : 50000;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dorvek-bench", 1);

  test_destek::couch_sunucusu couch;
  const bool dolu = ekip_ortami::ekibi_doldur(couch, DORVEK_EKIP_KUR, belge_sayisi, [](int i) {
    return std::pair{"yer:/maps/place/kuafor-" + std::to_string(i),
                     "/maps/place/kuafor-" + std::to_string(i)};
  });
  if (!dolu) return 1;

  test_destek::gecici_klasor klasor("dorvek_ekip_sayfa_bench_");
  {
    std::ifstream f(DORVEK_EKIP_DENEME, std::ios::binary);
    std::stringstream paket;
    paket << f.rdbuf();
    std::ofstream(klasor.yol() / app::SAYFA_SABLONU, std::ios::binary)
        << "<!doctype html><html lang=\"tr\"><head><meta "
           "charset=\"utf-8\"><title>Ekip</title></head><body><script>"
        << paket.str()
        << "</script><script>window.ekipBaslat = async () => { const { PouchDB, esitleme } = dorvekEkip;"
           " window.ekip = esitleme.ekipEsitlemesi({ PouchDB, temsilci: 'ayse', ekip: 'ekip-istanbul',"
           " anahtarBul: (k) => 'yer:' + k.link }); await ekip.baslat(); return true; "
           "};</script></body></html>";
  }
  const ekip_ortami::sunucu_cocugu program(klasor.yol());
  const pid_t cocuk = program.pid();
  const int port = program.port();
  if (!program.baglan(couch)) return 1;

  int sonuc = 1;
  {
    tarayici::surucu surucu;
    surucu.baslat(test_destek::chromium_yolu());
    tarayici::sayfa s = surucu.yeni_sayfa();
    s.git("http://127.0.0.1:" + std::to_string(port) + "/", std::chrono::seconds(30));
    const auto bas = saat::now();
    s.degerlendir("ekipBaslat()");
    long alinan = 0;
    while (saat::now() - bas < std::chrono::seconds(600)) {
      const json d = json::parse(s.degerlendir("[ekip.durum().tur, ekip.belgeler().length]"));
      alinan = d[1].get<long>();
      if (d[0] == "esitlendi" && alinan >= belge_sayisi) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double sure = std::chrono::duration<double>(saat::now() - bas).count();
    const json yigin = json::parse(s.komut("Runtime.getHeapUsage"));
    std::printf("ekip_sayfa_bench: sayfanın ilk çekmesi %ld belge: %.1f s (%.0f belge/s)\n", alinan, sure,
                alinan / sure);
    std::printf("ekip_sayfa_bench: sayfanın JavaScript yığını %.1f MB (toplam %.1f MB)\n",
                yigin.value("usedSize", 0.0) / 1e6, yigin.value("totalSize", 0.0) / 1e6);
    std::printf("ekip_sayfa_bench: programın belleği: şimdi %ld kB, en çok %ld kB\n",
                bellek_kb(cocuk, "VmRSS:"), bellek_kb(cocuk, "VmHWM:"));
    sonuc = alinan >= belge_sayisi ? 0 : 1;
    surucu.kapat();
  }
  return sonuc;
}

// A new rep's first pull of the team's book through the program: 50,000
// documents on the CouchDB stand-in (express-pouchdb in memory), pulled
// through /ekip/ as PouchDB's replication does it: _changes in batches,
// _bulk_get of each batch, a _local/ checkpoint after each. The program's
// server runs in a child process of its own, so that its memory is its own.
// Prints the time, the documents per second, and the server's memory.
//
//   ekip_bench [DOCUMENTS] [BATCH]    (defaults: 50000, 100 as PouchDB's batch_size)

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app.hpp"
#include "test_destek/couch_sunucusu.hpp"
#include "test_destek/gecici_klasor.hpp"

namespace {

using json = nlohmann::json;
using saat = std::chrono::steady_clock;

const std::string EKIP = "ekip-istanbul";

long bellek_kb(pid_t pid, const char* alan) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string satir; std::getline(f, satir);) {
    if (satir.starts_with(alan)) return std::atol(satir.c_str() + std::strlen(alan) + 1);
  }
  return -1;
}

// The program's server in a child: it writes its port on `yaz` and serves
// until it is killed.
[[noreturn]] void sunucu_cocugu(int yaz, const std::string& klasor) {
  httplib::Server s;
  const int port = s.bind_to_any_port("127.0.0.1");
  app::uygulama_ayarlari a;
  a.sablon_klasoru = klasor;
  a.port = port;
  a.ekip.klasor = klasor;
  app::rotalari_kur(s, a);
  if (::write(yaz, &port, sizeof port) != sizeof port) ::_exit(1);
  ::close(yaz);
  s.listen_after_bind();
  ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const int belge_sayisi = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int parti = argc > 2 ? std::atoi(argv[2]) : 100;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dorvek-bench", 1);

  test_destek::couch_sunucusu couch;
  const auto kur = test_destek::komut_calistir({DORVEK_EKIP_KUR, couch.adres(), EKIP, "ayse:ayse-parola"},
                                               {{"DORVEK_COUCH_YONETICI", couch.yonetici()}});
  if (kur.cikis != 0) {
    std::fprintf(stderr, "ekip-kur: %s\n", kur.hatalar.c_str());
    return 1;
  }
  // The colleagues' leads, written as the server's admin.
  httplib::Client yonetici("127.0.0.1", couch.port());
  yonetici.set_basic_auth("yonetici", "yonetici-parolasi");
  yonetici.set_read_timeout(300);
  const auto dolum_basi = saat::now();
  for (int bas = 0; bas < belge_sayisi; bas += 2000) {
    json belgeler = json::array();
    for (int i = bas; i < std::min(belge_sayisi, bas + 2000); ++i) {
      const std::string temsilci = "temsilci" + std::to_string(i % 10);
      const std::string anahtar = "ad:kuafor " + std::to_string(i) + "|0212555" + std::to_string(i);
      belgeler.push_back(
          {{"_id", temsilci + "/" + anahtar},
           {"temsilci", temsilci},
           {"anahtar", anahtar},
           {"firma_adi", "Kuaför " + std::to_string(i)},
           {"telefon", "0212 555 " + std::to_string(i)},
           {"link", "https://www.google.com/maps/place/kuafor-" + std::to_string(i)},
           {"sektor", "kuaför"},
           {"il_ilce", "Kadıköy"},
           {"durum", "Arandı"},
           {"degisim", "2026-12-19T10:00:00.000Z"},
           {"gorusmeler", json::array({{{"zaman", "2026-12-19T10:00:00.000Z"}, {"sonuc", "Ulaşılamadı"}}})}});
    }
    auto y = yonetici.Post("/" + EKIP + "/_bulk_docs", json{{"docs", belgeler}}.dump(), "application/json");
    if (!y || y->status != 201) {
      std::fprintf(stderr, "doldurulamadı\n");
      return 1;
    }
  }
  std::printf("ekip_bench: %d belge sunucuya yazıldı (%.1f s)\n", belge_sayisi,
              std::chrono::duration<double>(saat::now() - dolum_basi).count());

  test_destek::gecici_klasor klasor("dorvek_ekip_bench_");
  int boru[2];
  if (::pipe(boru) != 0) return 1;
  const pid_t cocuk = ::fork();
  if (cocuk == 0) {
    ::close(boru[0]);
    sunucu_cocugu(boru[1], klasor.yol().string());
  }
  ::close(boru[1]);
  int port = 0;
  if (::read(boru[0], &port, sizeof port) != sizeof port) return 1;
  ::close(boru[0]);
  const long bos_bellek = bellek_kb(cocuk, "VmRSS:");

  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(120);
  const httplib::Headers sayfadan = {{"Sec-Fetch-Site", "same-origin"}};
  auto baglan = c.Post("/ekip-baglantisi", sayfadan,
                       "sunucu=" + couch.adres() + "&ekip=" + EKIP + "&kullanici=ayse&parola=ayse-parola",
                       "application/x-www-form-urlencoded");
  if (!baglan || baglan->status != 200) {
    std::fprintf(stderr, "bağlanamadı: %s\n", baglan ? baglan->body.c_str() : "yanıt yok");
    ::kill(cocuk, SIGKILL);
    return 1;
  }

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
  ::kill(cocuk, SIGKILL);
  ::waitpid(cocuk, nullptr, 0);
  // The validation's design document comes along, as PouchDB would pull it.
  return alinan >= belge_sayisi ? 0 : 1;
}

// A new rep's first pull of the team's book into the page: 50,000 documents
// of ten reps on the CouchDB stand-in, pulled by the page's own sync
// (PouchDB's live replication in headless Chromium) through the program's
// /ekip/ route into the page's IndexedDB. The program's server runs in a
// child process of its own, so that its memory is its own. Prints the time
// until the page is up to date and the page's and the program's memory.
//
//   ekip_sayfa_bench [DOCUMENTS]    (default: 50000)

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
#include <sstream>
#include <string>
#include <thread>

#include "app/app.hpp"
#include "tarayici/tarayici.hpp"
#include "test_destek/chromium.hpp"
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

// The program's server in a child, its page the team's sync bundled for the
// tests: it writes its port on `yaz` and serves until it is killed.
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
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dorvek-bench", 1);

  test_destek::couch_sunucusu couch;
  const auto kur = test_destek::komut_calistir({DORVEK_EKIP_KUR, couch.adres(), EKIP, "ayse:ayse-parola"},
                                               {{"DORVEK_COUCH_YONETICI", couch.yonetici()}});
  if (kur.cikis != 0) {
    std::fprintf(stderr, "ekip-kur: %s\n", kur.hatalar.c_str());
    return 1;
  }
  httplib::Client yonetici("127.0.0.1", couch.port());
  yonetici.set_basic_auth("yonetici", "yonetici-parolasi");
  yonetici.set_read_timeout(300);
  for (int bas = 0; bas < belge_sayisi; bas += 2000) {
    json belgeler = json::array();
    for (int i = bas; i < std::min(belge_sayisi, bas + 2000); ++i) {
      const std::string temsilci = "temsilci" + std::to_string(i % 10);
      const std::string anahtar = "yer:/maps/place/kuafor-" + std::to_string(i);
      belgeler.push_back(
          {{"_id", temsilci + "/" + anahtar},
           {"temsilci", temsilci},
           {"anahtar", anahtar},
           {"firma_adi", "Kuaför " + std::to_string(i)},
           {"telefon", "0212 555 " + std::to_string(i)},
           {"link", "/maps/place/kuafor-" + std::to_string(i)},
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
  httplib::Client c("127.0.0.1", port);
  auto baglan = c.Post("/ekip-baglantisi", {{"Sec-Fetch-Site", "same-origin"}},
                       "sunucu=" + couch.adres() + "&ekip=" + EKIP + "&kullanici=ayse&parola=ayse-parola",
                       "application/x-www-form-urlencoded");
  if (!baglan || baglan->status != 200) {
    std::fprintf(stderr, "bağlanamadı: %s\n", baglan ? baglan->body.c_str() : "yanıt yok");
    ::kill(cocuk, SIGKILL);
    return 1;
  }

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
  ::kill(cocuk, SIGKILL);
  ::waitpid(cocuk, nullptr, 0);
  return sonuc;
}

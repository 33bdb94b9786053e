// A new rep's first pull of the team's book into the page: 50,000 documents
// of ten reps on the CouchDB stand-in, pulled by the page's own sync
// (PouchDB's live replication in headless Chromium) through the program's
// /ekip/ route into the page's IndexedDB. The program's server runs in a
// child process of its own, so that its memory is its own. Prints the time
// until the first documents and all of them are in the page and until it
// says "Eşitlendi", what each process spent of the processor meanwhile (the
// stand-in's share is what a real CouchDB would do in its own way), the
// page's and the program's memory, and then how long a colleague's change
// takes to reach the page with the live sync.
//
//   ekip_sayfa_bench [DOCUMENTS]    (default: 50000)
//
// Measured on four shared cores at 50,000: 136 s to "Eşitlendi" while the
// program compressed every answer with brotli and the page pulled 100
// documents a batch; 28 to 41 s once the answers went as they are and the
// batches held 1,000.

#include <dirent.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "bench/ekip_ortami.hpp"
#include "tarayici/tarayici.hpp"
#include "tarayici/tarayici_ic.hpp"
#include "test_destek/chromium.hpp"
#include "test_destek/couch_sunucusu.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/surec_gozcusu.hpp"

namespace {

using json = nlohmann::json;
using saat = std::chrono::steady_clock;
using ekip_ortami::bellek_kb;

constexpr double HEDEF_SN = 60;
constexpr int CANLI_DEGISIKLIK = 5;

// The page's own clock marks the moments (Date.now(), in ms): the start, the
// first documents, all `n` of them, and "Eşitlendi" with all of them in;
// after that, when each further document arrived.
const char* const OLCUM_BETIGI = R"(
window.olcum = { basla: 0, ilk: 0, tumu: 0, esitlendi: 0, varis: {} };
window.ekipBaslat = async (n) => {
  const { PouchDB, esitleme } = dorvekEkip;
  const o = window.olcum;
  const gelen = new Set();
  o.basla = Date.now();
  window.ekip = esitleme.ekipEsitlemesi({ PouchDB, temsilci: 'ayse', ekip: 'ekip-istanbul',
    anahtarBul: (k) => 'yer:' + k.link,
    belgelerDegisti: (ids) => {
      const t = Date.now();
      if (!o.ilk) o.ilk = t;
      if (o.esitlendi) { for (const id of ids) o.varis[id] = t; return; }
      for (const id of ids) gelen.add(id);
      if (!o.tumu && gelen.size >= n) o.tumu = t;
      if (o.tumu && ekip.durum().tur === 'esitlendi') o.esitlendi = t;
    },
    durumDegisti: (d) => { if (d.tur === 'esitlendi' && o.tumu && !o.esitlendi) o.esitlendi = Date.now(); } });
  await ekip.baslat();
  return true;
};)";

// The processes descending from `kok`, itself included.
std::vector<pid_t> soy(pid_t kok) {
  std::vector<std::pair<pid_t, pid_t>> hepsi;  // (pid, parent)
  if (DIR* d = ::opendir("/proc")) {
    while (dirent* g = ::readdir(d)) {
      const pid_t p = std::atoi(g->d_name);
      if (p <= 0) continue;
      const std::string stat = test_destek::proc_oku("/proc/" + std::to_string(p) + "/stat");
      const size_t son = stat.rfind(')');
      if (son == std::string::npos) continue;
      std::istringstream geri(stat.substr(son + 2));
      std::string durum;
      pid_t ana = 0;
      geri >> durum >> ana;
      hepsi.emplace_back(p, ana);
    }
    ::closedir(d);
  }
  std::vector<pid_t> soy = {kok};
  for (size_t i = 0; i < soy.size(); ++i) {
    for (const auto& [p, ana] : hepsi) {
      if (ana == soy[i]) soy.push_back(p);
    }
  }
  return soy;
}

// The processor time (user and system) the process has spent, in seconds.
double islemci_sn(pid_t pid) {
  const std::string stat = test_destek::proc_oku("/proc/" + std::to_string(pid) + "/stat");
  const size_t son = stat.rfind(')');
  if (son == std::string::npos) return 0;
  std::istringstream geri(stat.substr(son + 2));
  std::string alan;
  long kullanici = 0, sistem = 0;
  for (int i = 3; i <= 15; ++i) {
    geri >> alan;
    if (i == 14) kullanici = std::atol(alan.c_str());
    if (i == 15) sistem = std::atol(alan.c_str());
  }
  return static_cast<double>(kullanici + sistem) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// What each of `surecler` has spent so far.
std::map<pid_t, double> islemci_sn(const std::vector<pid_t>& surecler) {
  std::map<pid_t, double> t;
  for (pid_t p : surecler) t[p] = islemci_sn(p);
  return t;
}

// What `surecler` spent since `once`: a process that was not there then
// counts whole, one that has gone since not at all.
double islemci_farki(const std::vector<pid_t>& surecler, const std::map<pid_t, double>& once) {
  double t = 0;
  for (pid_t p : surecler) {
    const auto o = once.find(p);
    t += islemci_sn(p) - (o == once.end() ? 0 : o->second);
  }
  return t;
}

// The process's proportional share of the memory it maps (PSS, in kB), so
// that what Chromium's processes share is counted once in their sum.
long pay_kb(pid_t pid) {
  std::istringstream d(test_destek::proc_oku("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  for (std::string satir; std::getline(d, satir);) {
    if (satir.starts_with("Pss:")) return std::atol(satir.c_str() + 4);
  }
  return 0;
}

std::string yol_kodla(const std::string& id) {
  std::string s;
  for (unsigned char c : id) {
    char b[4];
    std::snprintf(b, sizeof b, "%%%02X", c);
    s += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(b);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int belge_sayisi = argc > 1 ? std::atoi(argv[1]) : 50000;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dorvek-bench", 1);

  test_destek::couch_sunucusu couch;
  const auto anahtar_ve_link = [](int i) {
    return std::pair{"yer:/maps/place/kuafor-" + std::to_string(i),
                     "/maps/place/kuafor-" + std::to_string(i)};
  };
  if (!ekip_ortami::ekibi_doldur(couch, DORVEK_EKIP_KUR, belge_sayisi, anahtar_ve_link)) return 1;

  test_destek::gecici_klasor klasor("dorvek_ekip_sayfa_bench_");
  {
    std::ifstream f(DORVEK_EKIP_DENEME, std::ios::binary);
    std::stringstream paket;
    paket << f.rdbuf();
    std::ofstream(klasor.yol() / app::SAYFA_SABLONU, std::ios::binary)
        << "<!doctype html><html lang=\"tr\"><head><meta "
           "charset=\"utf-8\"><title>Ekip</title></head><body><script>"
        << paket.str() << "</script><script>" << OLCUM_BETIGI << "</script></body></html>";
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
    const auto js = [&s](const std::string& ifade) { return json::parse(s.degerlendir(ifade)); };
    const pid_t tarayici_kimligi = tarayici::ic::surec_kimligi(surucu);
    const double couch_once = islemci_sn(couch.pid());
    const double program_once = islemci_sn(cocuk);
    const std::map<pid_t, double> tarayici_once = islemci_sn(soy(tarayici_kimligi));

    const auto bas = saat::now();
    js("ekipBaslat(" + std::to_string(belge_sayisi) + ")");
    json o;
    while (saat::now() - bas < std::chrono::seconds(600)) {
      o = js("olcum");
      if (o["esitlendi"].get<double>() > 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (o["esitlendi"].get<double>() <= 0) {
      std::printf("ekip_sayfa_bench: 600 s içinde eşitlenmedi: %s\n", js("ekip.durum()").dump().c_str());
      surucu.kapat();
      return 1;
    }
    const double basla = o["basla"].get<double>();
    const double ilk = (o["ilk"].get<double>() - basla) / 1000;
    const double tumu = (o["tumu"].get<double>() - basla) / 1000;
    const double esitlendi = (o["esitlendi"].get<double>() - basla) / 1000;
    // Chromium's helpers may have come and gone meanwhile; those still
    // there (the page's renderer, the storage service) are counted.
    const double tarayici_islemci = islemci_farki(soy(tarayici_kimligi), tarayici_once);
    std::printf(
        "ekip_sayfa_bench: %d belge; ilk belgeler sayfada %.1f s, hepsi %.1f s, \"Eşitlendi\" %.1f s "
        "(%.0f belge/s; hedef %.0f s)\n",
        belge_sayisi, ilk, tumu, esitlendi, belge_sayisi / esitlendi, HEDEF_SN);
    std::printf("ekip_sayfa_bench: son belgeden \"Eşitlendi\"ye %.1f s\n", esitlendi - tumu);
    std::printf(
        "ekip_sayfa_bench: bu sürede işlemci: CouchDB yerine geçen sunucu %.1f s, program %.1f s, Chromium "
        "%.1f "
        "s\n",
        islemci_sn(couch.pid()) - couch_once, islemci_sn(cocuk) - program_once, tarayici_islemci);

    // What the page holds, not what it has yet to collect.
    s.komut("HeapProfiler.collectGarbage");
    const json yigin = json::parse(s.komut("Runtime.getHeapUsage"));
    const double depo = js("navigator.storage.estimate().then((e) => e.usage)").get<double>();
    long tarayici_kb = 0, isleyici_kb = 0;
    for (pid_t p : soy(tarayici_kimligi)) {
      const long kb = pay_kb(p);
      tarayici_kb += kb;
      if (test_destek::proc_oku("/proc/" + std::to_string(p) + "/cmdline").find("--type=renderer") !=
          std::string::npos) {
        isleyici_kb = std::max(isleyici_kb, kb);
      }
    }
    std::printf("ekip_sayfa_bench: sayfanın JavaScript yığını %.1f MB (toplam %.1f MB), IndexedDB %.1f MB\n",
                yigin.value("usedSize", 0.0) / 1e6, yigin.value("totalSize", 0.0) / 1e6, depo / 1e6);
    std::printf(
        "ekip_sayfa_bench: sayfanın işleyici süreci %ld kB, Chromium'un bütün süreçleri %ld kB (PSS)\n",
        isleyici_kb, tarayici_kb);
    std::printf("ekip_sayfa_bench: programın belleği: şimdi %ld kB, en çok %ld kB\n",
                bellek_kb(cocuk, "VmRSS:"), bellek_kb(cocuk, "VmHWM:"));

    // A colleague's change, written on the team's server, until the page
    // has it in its copy; the page's clock before the write and at the
    // arrival, so the figure is an upper bound.
    httplib::Client yonetici("127.0.0.1", couch.port());
    yonetici.set_basic_auth("yonetici", "yonetici-parolasi");
    std::vector<double> gecikmeler;
    for (int k = 0; k < CANLI_DEGISIKLIK; ++k) {
      const auto [anahtar, link] = anahtar_ve_link(belge_sayisi + k);
      const json belge = ekip_ortami::ekip_belgesi(belge_sayisi + k, anahtar, link);
      const std::string id = belge["_id"];
      const double yazildi = js("Date.now()").get<double>();
      auto y = yonetici.Put("/" + ekip_ortami::EKIP + "/" + yol_kodla(id), belge.dump(), "application/json");
      if (!y || y->status != 201) {
        std::printf("ekip_sayfa_bench: değişiklik yazılamadı\n");
        break;
      }
      const std::string varis = "olcum.varis[" + json(id).dump() + "] || 0";
      const auto son = saat::now() + std::chrono::seconds(30);
      double vardi = 0;
      while (saat::now() < son && (vardi = js(varis).get<double>()) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (vardi == 0) {
        std::printf("ekip_sayfa_bench: değişiklik 30 s içinde sayfaya ulaşmadı\n");
        break;
      }
      gecikmeler.push_back(vardi - yazildi);
    }
    if (!gecikmeler.empty()) {
      std::sort(gecikmeler.begin(), gecikmeler.end());
      std::printf(
          "ekip_sayfa_bench: bir meslektaşın değişikliği sayfaya %.0f ms'de (ortanca, %zu değişiklik; en "
          "çok %.0f ms)\n",
          gecikmeler[gecikmeler.size() / 2], gecikmeler.size(), gecikmeler.back());
    }
    sonuc = gecikmeler.size() == CANLI_DEGISIKLIK ? 0 : 1;
    surucu.kapat();
  }
  return sonuc;
}

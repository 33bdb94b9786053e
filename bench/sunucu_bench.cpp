// The web application's server under the loads a rep's machine may see, on
// a loopback port of its own with the finder and the recommender replaced
// by instant fakes. Prints one line per figure:
//  - a page view and a search, first and second request on one kept-alive
//    connection (median of N rounds), with TCP_NODELAY as the program sets
//    it and, for comparison, without it;
//  - how soon a request that announces a 2 GB body is refused;
//  - how long a silent connection and a stalled request hold their worker;
//  - how long a page view waits while as many clients as the server has
//    workers send one header line every 3 s;
//  - GET / per second from ours and from bare cpp-httplib serving the same
//    page bytes, each server in a child process of its own, and the RSS of
//    ours idle and after HIZ_ISTEGI requests.
//
//   sunucu_bench [N]

#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "platform/konsol.hpp"

namespace {

using saat = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int VARSAYILAN_TUR = 50;
constexpr int YAVAS_ISTEMCI = static_cast<int>(app::ISCI_SAYISI);  // the server's worker pool
constexpr int HIZ_ISTEGI = 15000;
constexpr int HIZ_ISTEMCISI = 4;
constexpr int BASLIK_SELI = 3000000;
// How many such requests come at once.
constexpr int SEL_ISTEGI = 16;
constexpr int ESZAMANLI_ARAMA = 16;
constexpr std::chrono::milliseconds ARAMA_SURESI{5000};
constexpr std::chrono::seconds YAVAS_SURE{12};

double ms(saat::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double medyan(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void satir(const char* bicim, double a, double b = 0) {
  char tampon[200];
  std::snprintf(tampon, sizeof tampon, bicim, a, b);
  platform::satir_yaz(tampon);
}

int baglan(int port);

// A port the kernel calls free now. The routes must know their port before
// the server binds it, and the program sets its socket options as it binds.
int bos_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof(a);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
    platform::hata_satiri_yaz("boş port bulunamadı");
    std::exit(1);
  }
  ::close(s);
  return ntohs(a.sin_port);
}

// The real routes on their own server and port, set up in the program's
// order: routes and settings first, then the port.
class deneme_sunucusu {
 public:
  // `arama_suresi`: how long each search of the stand-in finder takes.
  deneme_sunucusu(const fs::path& sablonlar, bool gecikmesiz,
                  std::chrono::milliseconds arama_suresi = std::chrono::milliseconds(0)) {
    app::uygulama_ayarlari a;
    a.sablon_klasoru = sablonlar;
    port_ = bos_port();
    a.port = port_;
    a.urun_oner = [](const std::string&) {
      return std::vector<urun_zeka::urun_onerisi>{{"Kartvizit", "Kabartma Laklı"}};
    };
    a.isletme_ara = [arama_suresi](const std::string&, const std::string&) {
      std::this_thread::sleep_for(arama_suresi);
      return scraper::biten_arama(std::vector<scraper::firma_kaydi>(
          15, {"Firma", "-", "0212 555 00 00", "-", "Potansiyel", "https://www.google.com/maps/place/p"}));
    };
    a.programi_kapat = [] {};
    app::rotalari_kur(sunucu_, a);
    // TCP_NODELAY goes on the listening socket when it is bound, and
    // accepted connections inherit it.
    if (!gecikmesiz) sunucu_.set_tcp_nodelay(false);  // as before, for comparison
    if (!sunucu_.bind_to_port("127.0.0.1", port_)) {
      platform::hata_satiri_yaz("port alınamadı");
      std::exit(1);
    }
    dinleyici_ = std::thread([this] { sunucu_.listen_after_bind(); });
    while (!sunucu_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~deneme_sunucusu() {
    sunucu_.stop();
    dinleyici_.join();
  }
  int port() const { return port_; }

 private:
  httplib::Server sunucu_;
  int port_ = 0;
  std::thread dinleyici_;
};

// First and second request on one kept-alive connection, as a browser
// sends them (its own TCP_NODELAY on).
void baglanti_turu(int port, bool arama, std::vector<double>& ilk, std::vector<double>& ikinci) {
  httplib::Client istemci("127.0.0.1", port);
  istemci.set_keep_alive(true);
  istemci.set_tcp_nodelay(true);
  for (int i = 0; i < 2; ++i) {
    const auto bas = saat::now();
    auto y = arama ? istemci.Post("/", "sektor=kebap&il_ilce=Fatih", "application/x-www-form-urlencoded")
                   : istemci.Get("/");
    const double sure = ms(saat::now() - bas);
    if (!y || y->status != 200) {
      platform::hata_satiri_yaz("istek başarısız");
      std::exit(1);
    }
    (i == 0 ? ilk : ikinci).push_back(sure);
  }
}

int baglan(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// Sends `bas` and nothing more; how long until the server closes.
double kapanana_kadar(int port, const std::string& bas) {
  const int s = baglan(port);
  if (!bas.empty()) ::send(s, bas.data(), bas.size(), MSG_NOSIGNAL);
  const auto t = saat::now();
  char c[512];
  for (;;) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) break;
    if (::recv(s, c, sizeof c, 0) <= 0) break;
  }
  ::close(s);
  return ms(saat::now() - t);
}

// A line of /proc/<pid>/status in MB: VmRSS now, VmHWM its peak.
double durum_mb(pid_t pid, const std::string& ad = "VmRSS:") {
  std::ifstream durum("/proc/" + std::to_string(pid) + "/status");
  for (std::string satir; std::getline(durum, satir);) {
    if (satir.starts_with(ad)) return std::strtod(satir.c_str() + ad.size(), nullptr) / 1024.0;
  }
  return -1;
}

// A server in a child process of its own, so that its RSS is its own; the
// child is made before the bench starts any thread of its own.
struct alt_sunucu {
  pid_t pid = -1;
  int port = 0;
  ~alt_sunucu() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// `kur` sets the routes on the child's server, which listens on `port`.
template <class F>
void alt_sunucu_baslat(alt_sunucu& a, int port, F kur) {
  a.port = port;
  a.pid = ::fork();
  if (a.pid == 0) {
    httplib::Server sunucu;
    kur(sunucu);
    if (!sunucu.bind_to_port("127.0.0.1", port)) std::_Exit(1);
    sunucu.listen_after_bind();
    std::_Exit(0);
  }
  for (int i = 0; i < 5000; ++i) {
    const int s = baglan(port);
    if (s >= 0) {
      ::close(s);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  platform::hata_satiri_yaz("alt sunucu başlamadı");
  std::exit(1);
}

// HIZ_ISTEGI GET / requests from HIZ_ISTEMCISI kept-alive clients at once;
// requests per second.
double saniyede_istek(int port, size_t beklenen_boyut) {
  std::atomic<int> kalan{HIZ_ISTEGI};
  std::atomic<bool> hata{false};
  std::vector<std::thread> istemciler;
  istemciler.reserve(HIZ_ISTEMCISI);
  const auto bas = saat::now();
  for (int i = 0; i < HIZ_ISTEMCISI; ++i) {
    istemciler.emplace_back([&] {
      httplib::Client c("127.0.0.1", port);
      c.set_keep_alive(true);
      c.set_tcp_nodelay(true);
      while (kalan.fetch_sub(1) > 0) {
        auto y = c.Get("/");
        if (!y || y->status != 200 || y->body.size() != beklenen_boyut) hata = true;
      }
    });
  }
  for (auto& t : istemciler) t.join();
  const double saniye = std::chrono::duration<double>(saat::now() - bas).count();
  if (hata) {
    platform::hata_satiri_yaz("hız ölçümünde başarısız istek");
    std::exit(1);
  }
  return HIZ_ISTEGI / saniye;
}

void hiz_ve_bellek(const fs::path& sablonlar) {
  alt_sunucu bizim;
  alt_sunucu_baslat(bizim, bos_port(), [&](httplib::Server& sunucu) {
    app::uygulama_ayarlari a;
    a.sablon_klasoru = sablonlar;
    a.port = bizim.port;
    a.programi_kapat = [] {};
    app::rotalari_kur(sunucu, a);
  });
  std::string sayfa;
  {
    httplib::Client c("127.0.0.1", bizim.port);
    auto y = c.Get("/");
    if (!y || y->status != 200) {
      platform::hata_satiri_yaz("sayfa alınamadı");
      std::exit(1);
    }
    sayfa = y->body;
  }
  const double bos_rss = durum_mb(bizim.pid);
  const double bizim_hiz = saniyede_istek(bizim.port, sayfa.size());
  const double son_rss = durum_mb(bizim.pid);

  alt_sunucu yalin;
  alt_sunucu_baslat(yalin, bos_port(), [&](httplib::Server& sunucu) {
    sunucu.Get("/", [&sayfa](const httplib::Request&, httplib::Response& y) {
      y.set_content(sayfa, "text/html; charset=utf-8");
    });
  });
  const double yalin_hiz = saniyede_istek(yalin.port, sayfa.size());

  char bicim[200];
  std::snprintf(bicim, sizeof bicim, "GET / (%zu bayt, %d istemci, %d istek): bizim %%.0f istek/s, ",
                sayfa.size(), HIZ_ISTEMCISI, HIZ_ISTEGI);
  satir((std::string(bicim) + "yalın cpp-httplib %.0f istek/s").c_str(), bizim_hiz, yalin_hiz);
  satir("GET / hız oranı (bizim / yalın): %.2f", bizim_hiz / yalin_hiz);
  std::snprintf(bicim, sizeof bicim, "sunucu RSS: boşta %%.1f MB, %d istekten sonra %%.1f MB", HIZ_ISTEGI);
  satir(bicim, bos_rss, son_rss);
  satir("RSS oranı (sonra / boşta): %.2f", son_rss / bos_rss);

  // Requests with a flood of header lines, each line short, SEL_ISTEGI at
  // once: what the server holds while it reads them and afterwards. Once
  // whole (refused once read), once cut before their end (the client stops
  // sending; the server gives up on each at its read time-out).
  for (const bool butun : {true, false}) {
    const double tepe_once = durum_mb(bizim.pid, "VmHWM:");
    std::string sel = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(bizim.port) + "\r\n";
    sel.reserve(sel.size() + std::size_t{BASLIK_SELI} * 8 + 2);
    for (int i = 0; i < BASLIK_SELI; ++i) sel += "X-a: b\r\n";
    if (butun) sel += "\r\n";
    std::vector<std::thread> seller;
    seller.reserve(SEL_ISTEGI);
    const auto sel_bas = saat::now();
    for (int i = 0; i < SEL_ISTEGI; ++i) seller.emplace_back([&] { kapanana_kadar(bizim.port, sel); });
    for (auto& t : seller) t.join();
    const auto sel_son = saat::now();
    std::snprintf(
        bicim, sizeof bicim,
        "%d başlık satırlı %d %s istek: %%.0f ms sürdü; sunucunun tepe RSS'i %%.1f MB (önce %.1f MB)",
        BASLIK_SELI, SEL_ISTEGI, butun ? "bütün" : "yarım", tepe_once);
    satir(bicim, ms(sel_son - sel_bas), durum_mb(bizim.pid, "VmHWM:"));
    // The last connection has closed: from here on the memory should be back.
    for (const int sonra_ms : {100, 1000, 5000}) {
      std::this_thread::sleep_until(sel_son + std::chrono::milliseconds(sonra_ms));
      satir(("  " + std::to_string(sonra_ms) + " ms sonra sunucu RSS: %.1f MB").c_str(), durum_mb(bizim.pid));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int tur = argc > 1 ? std::atoi(argv[1]) : VARSAYILAN_TUR;
  if (tur < 1) {
    platform::hata_satiri_yaz("kullanım: sunucu_bench [N]  (N >= 1)");
    return 2;
  }
  const fs::path sablonlar = fs::temp_directory_path() / ("sunucu_bench_" + std::to_string(::getpid()));
  fs::create_directories(sablonlar);
  fs::copy_file(fs::path(DORVEK_SABLONLAR) / "index.html", sablonlar / "index.html",
                fs::copy_options::overwrite_existing);

  // First: its servers are forked before this process has threads.
  hiz_ve_bellek(sablonlar);

  for (bool gecikmesiz : {true, false}) {
    deneme_sunucusu sunucu(sablonlar, gecikmesiz);
    for (bool arama : {false, true}) {
      std::vector<double> ilk, ikinci;
      for (int i = 0; i < tur; ++i) baglanti_turu(sunucu.port(), arama, ilk, ikinci);
      char bicim[160];
      std::snprintf(bicim, sizeof bicim,
                    "%s, TCP_NODELAY %s: ilk istek medyan %%.2f ms, ikinci istek medyan %%.2f ms",
                    arama ? "arama (POST /)" : "sayfa (GET /)", gecikmesiz ? "açık" : "kapalı");
      satir(bicim, medyan(ilk), medyan(ikinci));
    }
  }

  deneme_sunucusu sunucu(sablonlar, true);
  // A 2 GB body announced and none of it sent: the answer cannot have
  // waited for the body.
  {
    const double kapanis =
        kapanana_kadar(sunucu.port(), "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(sunucu.port()) +
                                          "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                          "Content-Length: 2147483648\r\n\r\n");
    satir("2 GB gövde bildiren istek: gövde gönderilmeden yanıt ve kapanış %.2f ms", kapanis);
  }
  satir("sessiz bağlantı işçiyi bırakana kadar: %.0f ms", kapanana_kadar(sunucu.port(), ""));
  satir("yarım kalan istek işçiyi bırakana kadar: %.0f ms",
        kapanana_kadar(sunucu.port(), "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));

  // Every worker busy with a client that sends a header line every 3 s. The
  // clients connect one after another: the server's listen backlog is
  // short, and a connection left waiting for its SYN to be retried would not
  // hold a worker yet.
  std::atomic<bool> bitti{false};
  std::vector<int> yavaslar;
  for (int i = 0; i < YAVAS_ISTEMCI; ++i) {
    const int s = baglan(sunucu.port());
    ::send(s, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
    yavaslar.push_back(s);
  }
  std::thread damlatici([&] {
    while (!bitti) {
      for (int j = 0; j < 30 && !bitti; ++j) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      for (int s : yavaslar) ::send(s, "X-Yavas: 1\r\n", 12, MSG_NOSIGNAL);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  {
    httplib::Client istemci("127.0.0.1", sunucu.port());
    istemci.set_read_timeout(YAVAS_SURE);
    const auto bas = saat::now();
    auto y = istemci.Get("/");
    const double sure = ms(saat::now() - bas);
    bitti = true;
    if (y && y->status == 200) {
      satir("%.0f yavaş istemci varken sayfa gösterimi: %.0f ms", YAVAS_ISTEMCI, sure);
    } else {
      satir("%.0f yavaş istemci varken sayfa gösterimi: %.0f ms içinde yanıt yok", YAVAS_ISTEMCI, sure);
    }
  }
  damlatici.join();
  for (int s : yavaslar) ::close(s);
  {
    httplib::Client istemci("127.0.0.1", sunucu.port());
    const auto bas = saat::now();
    auto y = istemci.Get("/");
    satir("yavaş istemciler gidince sayfa gösterimi: %.1f ms", ms(saat::now() - bas));
  }
  // Sixteen searches sent at once, each taking ARAMA_SURESI, and a page
  // view a moment later.
  {
    deneme_sunucusu aramali(sablonlar, true, ARAMA_SURESI);
    std::vector<std::thread> aramalar;
    aramalar.reserve(ESZAMANLI_ARAMA);
    std::atomic<int> bulunan{0}, reddedilen{0};
    for (int i = 0; i < ESZAMANLI_ARAMA; ++i) {
      aramalar.emplace_back([&] {
        httplib::Client c("127.0.0.1", aramali.port());
        c.set_read_timeout(std::chrono::seconds(200));
        auto y = c.Post("/", "sektor=kebap&il_ilce=Fatih", "application/x-www-form-urlencoded");
        if (y && y->status == 200) ++bulunan;
        if (y && y->status == 503) ++reddedilen;
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    httplib::Client c("127.0.0.1", aramali.port());
    c.set_read_timeout(std::chrono::seconds(200));
    const auto bas = saat::now();
    auto y = c.Get("/");
    const double sure = ms(saat::now() - bas);
    for (auto& t : aramalar) t.join();
    char bicim[200];
    std::snprintf(bicim, sizeof bicim,
                  "%d arama birden (her biri %lld ms) varken sayfa gösterimi: %%.1f ms%s", ESZAMANLI_ARAMA,
                  static_cast<long long>(ARAMA_SURESI.count()), y && y->status == 200 ? "" : " (yanıt yok)");
    satir(bicim, sure);
    satir("  aramalardan %.0f tanesi sonuç verdi, %.0f tanesine \"başka bir arama çalışıyor\" denildi",
          bulunan.load(), reddedilen.load());
  }
  fs::remove_all(sablonlar);
  return 0;
}

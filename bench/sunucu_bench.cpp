// The web application's server under the loads a rep's machine may see, on
// a loopback port of its own with the finder and the recommender replaced
// by instant fakes. Prints one line per figure:
//  - a page view and a search, first and second request on one kept-alive
//    connection (median of N rounds), with TCP_NODELAY as the program sets
//    it and, for comparison, without it;
//  - how soon a request that announces a 2 GB body is refused;
//  - how long a silent connection and a stalled request hold their worker;
//  - how long a page view waits while as many clients as the server has
//    workers send one header line every 3 s.
//
//   sunucu_bench [N]

#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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
constexpr int YAVAS_ISTEMCI = 15;  // the size of cpp-httplib's worker pool here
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
  deneme_sunucusu(const fs::path& sablonlar, bool gecikmesiz) {
    app::uygulama_ayarlari a;
    a.sablon_klasoru = sablonlar;
    port_ = bos_port();
    a.port = port_;
    a.urun_oner = [](const std::string&) {
      return std::vector<urun_zeka::urun_onerisi>{{"Kartvizit", "Kabartma Laklı"}};
    };
    a.isletme_ara = [](const std::string&, const std::string&) {
      return scraper::biten_arama(std::vector<scraper::firma_kaydi>(
          15, {"Firma", "-", "0212 555 00 00", "-", "Potansiyel", "https://maps.test/p"}));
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
  fs::remove_all(sablonlar);
  return 0;
}

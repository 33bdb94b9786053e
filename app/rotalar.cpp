// The routes and their wiring: each route's rules, the search gate, the error answers, the workers.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "app/app.hpp"
#include "app/arama_kapisi.hpp"
#include "app/ekip.hpp"
#include "app/sunucu_ic.hpp"
#include "platform/konsol.hpp"
#include "platform/soket.hpp"
#include "platform/surec.hpp"

namespace app {
namespace {

// How long one read of a request may wait, and how long a kept-alive
// connection may sit idle before its next request.
constexpr std::chrono::seconds OKUMA_SURESI{5};
constexpr std::chrono::seconds BOSTA_BAGLANTI_SURESI{5};
constexpr std::size_t BAGLANTI_BASINA_ISTEK = 100;

// Every route the server answers and what each takes; any other path is
// answered 404 under the page's limits. A HEAD must not end the program:
// link checkers and previews send it. A search may come from an address
// the rep typed or opened from another program; the close control only from
// our own page, so that no page on the web can end the program by
// redirecting to it.
constexpr ic::rota_kurali ROTALAR[] = {
    {"/", false, "GET, HEAD, POST", "POST", true, ic::GOVDE_SINIRI},
    {"/programi_kapat", false, "GET", "GET", false, ic::GOVDE_SINIRI},
    // The team's connection and the forwarding route: only our own page may
    // use the rep's login, to read as much as to write. A first push's
    // _bulk_docs carries thousands of leads.
    {"/ekip-baglantisi", false, "GET, HEAD, POST, DELETE", "GET, HEAD, POST, DELETE", false,
     ic::GOVDE_SINIRI},
    {"/ekip", false, "GET, HEAD, POST, PUT, DELETE", "GET, HEAD, POST, PUT, DELETE", false,
     ekip::GOVDE_SINIRI},
    {"/ekip/", true, "GET, HEAD, POST, PUT, DELETE", "GET, HEAD, POST, PUT, DELETE", false,
     ekip::GOVDE_SINIRI},
};

// cpp-httplib reads no body beyond this: the largest that any route takes.
constexpr std::size_t en_buyuk_govde() {
  std::size_t en_buyuk = ic::GOVDE_SINIRI;
  for (const ic::rota_kurali& k : ROTALAR) en_buyuk = std::max(en_buyuk, k.govde_siniri);
  return en_buyuk;
}

// How much more than after the last give-back the process may hold when a
// connection ends before its free memory is handed back to the system.
constexpr std::size_t FAZLA_BELLEK = std::size_t{64} * 1024 * 1024;

// cpp-httplib's pool, each connection's work followed by a look at the
// memory held. A request with a flood of header lines (cpp-httplib stores
// every one before anything sees the request, and a few million take a
// gigabyte, whether the request is then refused or never finished) leaves
// its memory in the allocator of the worker that read it; that memory goes
// back to the system once it is free, at the end of the last such
// connection. Owned by the server, which makes it and ends it.
class isci_havuzu : public httplib::TaskQueue {
 public:
  explicit isci_havuzu(std::size_t n) : havuz_(n), taban_(platform::tutulan_bellek()) {}
  void enqueue(std::function<void()> is) override {
    havuz_.enqueue([this, is = std::move(is)] {
      ++suren_;
      is();
      bellegi_geri_ver();
    });
  }
  void shutdown() override { havuz_.shutdown(); }

 private:
  void bellegi_geri_ver() {
    const bool son_baglanti = --suren_ == 0;
    if (platform::tutulan_bellek() > taban_ + FAZLA_BELLEK) platform::bos_bellegi_birak();
    // With no connection open, what is held now is the server's own.
    if (son_baglanti) taban_ = platform::tutulan_bellek();
  }

  httplib::ThreadPool havuz_;
  std::atomic<std::size_t> suren_{0};  // connections being served
  std::atomic<std::size_t> taban_;     // what the process held when none was
};

void duz_yanit(httplib::Response& yanit, int durum, const char* metin) {
  yanit.status = durum;
  yanit.set_content(metin, "text/plain; charset=utf-8");
}

// Whether the client of `istek` has gone: it closed or reset its
// connection, so nobody waits for the answer.
bool istemci_gitti_mi(const httplib::Request& istek) {
  return !platform::baglanti_suruyor_mu(istek.local_addr, istek.local_port, istek.remote_addr,
                                        istek.remote_port);
}

// The page for a search once it has its place; the "another search is
// running" answer (503) when it gets none in time. A search whose client
// has gone while it waits gives up its place in line, and the finder is
// told when the client goes while it runs.
void sirayla_sayfa(ic::arama_kapisi& kapi, ic::sablon_deposu& sablon, const uygulama_ayarlari& ayarlar,
                   const httplib::Request& istek, httplib::Response& yanit) {
  const auto vazgecildi_mi = [&istek] { return istemci_gitti_mi(istek); };
  if (!ic::arama_istegi_mi(istek)) {
    ic::sayfa_yaniti(ayarlar, sablon, istek, yanit, vazgecildi_mi);
    return;
  }
  const ic::arama_kapisi::sonuc giris =
      kapi.gir(ayarlar.arama_bekleme_siniri, vazgecildi_mi, ayarlar.istemci_denetim_araligi);
  if (giris != ic::arama_kapisi::sonuc::girdi) {
    // A client that has gone gets it as well, and reads nothing of it.
    yanit.set_header("Retry-After", "30");
    yanit.status = 503;  // the error answer fills in the page
    return;
  }
  struct yer_birak {
    ic::arama_kapisi& k;
    ~yer_birak() { k.cik(); }
  } birak{kapi};
  ic::sayfa_yaniti(ayarlar, sablon, istek, yanit, vazgecildi_mi);
}

// The answer when a route throws: the browser gets a plain 500 and nothing
// more, and the console one line with the cause. Without the templates
// folder (the program started from inside its zip) the rep is told what to
// do.
void istisna_yaniti(const std::filesystem::path& sablon_klasoru, const std::exception_ptr& hata,
                    httplib::Response& yanit) {
  std::string neden = "(bilinmeyen hata)";
  try {
    if (hata) std::rethrow_exception(hata);
  } catch (const std::exception& e) {
    neden = e.what();
  } catch (...) {
  }
  platform::satir_yaz("Sayfa gösterilemedi (500): " + platform::konsol_guvenli(neden));
  yanit.headers.clear();
  std::error_code ec;
  if (!std::filesystem::is_directory(sablon_klasoru, ec)) {
    yanit.status = 500;
    yanit.set_content(ic::ret_sayfasi(ic::SABLON_KLASORU_YOK, ic::SABLON_KLASORU_OGUDU),
                      "text/html; charset=utf-8");
  } else {
    duz_yanit(yanit, 500, "500 Internal Server Error");
  }
}

// The server's workers, body cap and time-outs.
void sinirlari_kur(httplib::Server& sunucu) {
  // cpp-httplib's default pool follows the machine's cores (8 on a small
  // one); sized here so that searches, running and waiting, leave workers
  // for everything else.
  sunucu.new_task_queue = [] { return new isci_havuzu(ISCI_SAYISI); };
  sunucu.set_payload_max_length(en_buyuk_govde());
  // The headers and the body go out in separate writes; with Nagle's
  // algorithm against the browser's delayed ACK every request after the
  // first on a kept-alive connection would wait about 40 ms for its body.
  sunucu.set_tcp_nodelay(true);
  // Each read waits at most this long, and a connection idle between
  // requests is closed after BOSTA_BAGLANTI_SURESI, so a silent or stalled
  // client frees its worker within seconds. cpp-httplib has no deadline for
  // a whole request: one that drips a byte just before every time-out keeps
  // its worker (only a program on this machine can do that).
  sunucu.set_read_timeout(OKUMA_SURESI);
  sunucu.set_keep_alive_timeout(BOSTA_BAGLANTI_SURESI.count());
  // cpp-httplib's default closes a connection after 5 requests, and the
  // browser then opens a new one.
  sunucu.set_keep_alive_max_count(BAGLANTI_BASINA_ISTEK);
}

}  // namespace

void rotalari_kur(httplib::Server& sunucu, const uygulama_ayarlari& ayarlar) {
  sunucu.set_pre_routing_handler([ayarlar](const httplib::Request& istek, httplib::Response& yanit) {
    return ic::istegi_reddet(ROTALAR, ayarlar.port, istek, yanit)
               ? httplib::Server::HandlerResponse::Handled
               : httplib::Server::HandlerResponse::Unhandled;
  });
  // Both live as long as the handlers that hold them.
  auto kapi = std::make_shared<ic::arama_kapisi>(ESZAMANLI_ARAMA_SINIRI, BEKLEYEN_ARAMA_SINIRI,
                                                 ayarlar.sira_bildirimi);
  auto sablon = std::make_shared<ic::sablon_deposu>(ayarlar.sablon_klasoru);
  auto sayfa = [ayarlar, kapi, sablon](const httplib::Request& istek, httplib::Response& yanit) {
    sirayla_sayfa(*kapi, *sablon, ayarlar, istek, yanit);
  };
  sunucu.Get("/", sayfa);
  sunucu.Post("/", sayfa);
  ekip::rotalari_kur(sunucu, ayarlar.ekip);
  sunucu.Get("/programi_kapat", [ayarlar](const httplib::Request&, httplib::Response&) {
    if (ayarlar.programi_kapat) {
      ayarlar.programi_kapat();
    } else {
      platform::hemen_cik(0);  // no answer: the page learns it from the closed connection
    }
  });
  // Left to itself cpp-httplib puts the exception's message in an
  // EXCEPTION_WHAT header.
  sunucu.set_exception_handler([sablon_klasoru = ayarlar.sablon_klasoru](const httplib::Request&,
                                                                         httplib::Response& yanit,
                                                                         const std::exception_ptr& hata) {
    istisna_yaniti(sablon_klasoru, hata, yanit);
  });
  // Every answer of 400 and above passes here, those that cpp-httplib makes
  // itself (a malformed request, a body over the cap) too.
  sunucu.set_error_handler(
      [](const httplib::Request& istek, httplib::Response& yanit) { ic::hata_yaniti(istek, yanit); });
  sinirlari_kur(sunucu);
}

}  // namespace app

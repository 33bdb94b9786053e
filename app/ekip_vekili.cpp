// The /ekip/ route: the page's replication requests forwarded to the team's
// database with the rep's login, answers streamed back, bounded by a cap on
// open streams.
#include <httplib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>

#include "adres/adres.hpp"
#include "app/ekip_ic.hpp"
#include "app/ekip_parcalari.hpp"
#include "platform/soket.hpp"

namespace app::ekip::ic {

namespace {

using json = nlohmann::json;

// CouchDB's error shape, which PouchDB reads, with the reason in Turkish.
void couch_hatasi(httplib::Response& yanit, int durum, const char* hata, const std::string& neden) {
  json_yanit(yanit, durum, json{{"error", hata}, {"reason", neden}});
}

// The places for open /ekip/ requests. A place is held until the answer's
// last byte is written, which for a live feed is long after the handler
// returned.
class akis_yerleri {
 public:
  struct yer {
    std::atomic<std::size_t>& sayac;
    ~yer() { --sayac; }
  };
  std::shared_ptr<yer> al() {
    std::size_t simdiki = acik_.load();
    do {
      if (simdiki >= ACIK_AKIS_SINIRI) return nullptr;
    } while (!acik_.compare_exchange_weak(simdiki, simdiki + 1));
    return std::shared_ptr<yer>(new yer{acik_});
  }

 private:
  std::atomic<std::size_t> acik_{0};
};

// The answer's headers that pass to the page. Authentication headers never
// do: a WWW-Authenticate would make the browser ask the rep for the team's
// password itself, and a cookie of the team's server has no business here.
bool gecen_baslik_mi(const std::string& ad) {
  const std::string k = adres::ascii_kucuk_harfle(ad);
  return k == "etag" || k == "cache-control" || k == "x-couch-request-id";
}

// Has the answer to `istek` sent as it is. The page is on this very machine,
// so compressing what goes to it only costs time, and much of it: for every
// JSON answer the browser accepts compressed (Chromium takes brotli)
// cpp-httplib runs brotli at its highest quality, which took the program
// more time than the whole rest of a first pull; and its stream compressor
// holds a streamed answer's pieces back until enough have gathered, so that
// a live feed's lines would not reach the page as they come. It compresses
// nothing for a request without Accept-Encoding. The request is the server's
// own object for this one exchange, handed to the route read-only.
void sikistirmadan_gonder(const httplib::Request& istek) {
  const_cast<httplib::Request&>(istek).headers.erase("Accept-Encoding");
}

void ilet(baglanti_deposu& depo, akis_yerleri& yerler, const ekip_ayarlari& ayarlar,
          const httplib::Request& istek, httplib::Response& yanit) {
  sikistirmadan_gonder(istek);
  // The raw target: the decoded path would split an id holding %2F.
  if (!ic::iletilir_mi(istek.method, istek.target)) {
    couch_hatasi(yanit, 403, "forbidden", "Bu istek ekip sunucusuna iletilmez.");
    return;
  }
  const std::optional<baglanti> b = depo.al();
  if (!b) {
    couch_hatasi(yanit, 503, "not_connected", "Ekip bağlantısı yok: önce Ekip ayarlarından bağlanın.");
    return;
  }
  std::shared_ptr<akis_yerleri::yer> yer = yerler.al();
  if (!yer) {
    yanit.set_header("Retry-After", "2");
    couch_hatasi(yanit, 503, "too_many_requests",
                 "Ekip sunucusuna şu an çok fazla istek açık; biraz sonra yeniden denenecek.");
    return;
  }
  const std::string geri = istek.target.substr(5);  // after "/ekip"
  platform::akis_istegi i =
      istek_hazirla(ayarlar, *b, istek.method, "/" + yol_parcasi(b->ekip) + (geri.empty() ? "/" : geri));
  for (const char* ad : {"Content-Type", "Accept"}) {
    if (istek.has_header(ad)) i.basliklar.emplace_back(ad, istek.get_header_value(ad));
  }
  i.govde = istek.body;
  std::shared_ptr<platform::akis> a;
  try {
    a = std::make_shared<platform::akis>(i);
  } catch (const platform::akis_basarisiz& e) {
    const bool gec = e.tur() == platform::akis_hatasi::zaman_asimi;
    couch_hatasi(yanit, gec ? 504 : 502, gec ? "timeout" : "unreachable", ulasim_metni(e));
    return;
  }
  yanit.status = static_cast<int>(a->durum());
  std::string tur = "application/json";
  for (const auto& [ad, deger] : a->basliklar()) {
    if (adres::ascii_kucuk_harfle(ad) == "content-type") {
      tur = deger;
    } else if (gecen_baslik_mi(ad)) {
      yanit.set_header(ad, deger);
    }
  }
  if (istek.method == "HEAD") {
    yanit.set_header("Content-Type", tur);
    return;
  }
  // Passed on piece by piece as it comes, so that a heartbeat of the live
  // feed reaches the page at once.
  // A quiet feed is looked up from every second or so: a page that left
  // (a tab closed or reloaded, its sync restarted) frees its place at once
  // instead of at the next heartbeat that fails to reach it, and the
  // server, given back a provider that wrote nothing, sees whether it is
  // stopping, so that closing the program does not wait for the feed.
  yanit.set_chunked_content_provider(
      tur,
      [a, uclar = std::array{istek.local_addr, istek.remote_addr}, yerel_port = istek.local_port,
       uzak_port = istek.remote_port](size_t, httplib::DataSink& hedef) {
        std::string parca;
        try {
          if (!a->oku(parca, std::chrono::seconds(1))) {
            hedef.done();
            return true;
          }
        } catch (const platform::akis_basarisiz&) {
          return false;  // the page sees the answer cut off, as it was
        }
        if (parca.empty()) return platform::baglanti_suruyor_mu(uclar[0], yerel_port, uclar[1], uzak_port);
        return hedef.write(parca.data(), parca.size());
      },
      [a, yer](bool) mutable {
        // Freed here, on the worker's own thread, which its connection to
        // the team's server belongs to.
        a.reset();
        yer.reset();
      });
}

}  // namespace

void vekili_kur(httplib::Server& sunucu, const std::shared_ptr<baglanti_deposu>& depo,
                const ekip_ayarlari& ayarlar) {
  auto yerler = std::make_shared<akis_yerleri>();
  const auto vekil = [depo, yerler, ayarlar](const httplib::Request& istek, httplib::Response& yanit) {
    ilet(*depo, *yerler, ayarlar, istek, yanit);
  };
  const char* const yol = R"(/ekip(/.*)?)";
  sunucu.Get(yol, vekil);
  sunucu.Post(yol, vekil);
  sunucu.Put(yol, vekil);
  sunucu.Delete(yol, vekil);
}

}  // namespace app::ekip::ic

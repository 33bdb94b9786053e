#include "app/app.hpp"

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <kainjow/mustache.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "app/surum_kontrolu.hpp"
#include "platform/hata.hpp"
#include "platform/konsol.hpp"
#include "platform/surec.hpp"
#include "tarayici/tarayici.hpp"

namespace app {

const char* const VERSIYON_URL = "https://" DORVEK_GUNCELLEME_SUNUCUSU "/api/version.json";

namespace {

using form_alanlari = std::map<std::string, std::string>;

std::string kucuk_harfle(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool ile_baslar(std::string_view s, std::string_view on_ek) {
  return s.substr(0, on_ek.size()) == on_ek;
}

// The form comes from the body alone. cpp-httplib merges the address's query
// into req.params as well, and a search must never run from a link that a web
// page made up, so the body is parsed on its own here.
form_alanlari formu_oku(const httplib::Request& istek) {
  form_alanlari alanlar;
  const std::string tur = kucuk_harfle(istek.get_header_value("Content-Type"));
  if (ile_baslar(tur, "application/x-www-form-urlencoded")) {
    httplib::Params govde;
    httplib::detail::parse_query_text(istek.body, govde);
    for (const auto& [ad, deger] : govde) alanlar.emplace(ad, deger);  // first value wins
  } else if (ile_baslar(tur, "multipart/form-data")) {
    for (const auto& [ad, parca] : istek.files) {
      if (parca.filename.empty()) alanlar.emplace(ad, parca.content);
    }
  }
  return alanlar;
}

std::string alan(const form_alanlari& alanlar, const std::string& ad) {
  auto it = alanlar.find(ad);
  return it == alanlar.end() ? std::string() : it->second;
}

// Only a web address may become a link on the page: a business's map link
// that said "javascript:..." would otherwise run in our page's origin.
bool web_adresi_mi(const std::string& adres) {
  const std::string kucuk = kucuk_harfle(adres.substr(0, 8));
  return ile_baslar(kucuk, "http://") || ile_baslar(kucuk, "https://");
}

std::string sablonu_oku(const std::filesystem::path& yol) {
  std::ifstream dosya(yol, std::ios::binary);
  if (!dosya) throw platform::hata("Sayfa şablonu açılamadı: " + yol.string());
  std::ostringstream icerik;
  icerik << dosya.rdbuf();
  if (!dosya.good() && !dosya.eof()) throw platform::hata("Sayfa şablonu okunamadı: " + yol.string());
  return icerik.str();
}

std::string sayfayi_olustur(const std::filesystem::path& sablon_klasoru,
                            const std::vector<scraper::firma_kaydi>& veriler,
                            const std::vector<urun_zeka::urun_onerisi>& onerilen_urunler) {
  using kainjow::mustache::data;
  // Read at every request: a template fixed on disk shows at the next
  // reload, and a broken one fails only the request that meets it.
  kainjow::mustache::mustache sablon{sablonu_oku(sablon_klasoru / SAYFA_SABLONU)};
  if (!sablon.is_valid()) throw platform::hata("Sayfa şablonu bozuk: " + sablon.error_message());

  data firmalar{data::type::list};
  for (const auto& f : veriler) {
    data kayit;
    kayit.set("firma_adi", f.firma_adi);
    kayit.set("puan", f.puan);
    kayit.set("telefon", f.telefon);
    kayit.set("mail", f.mail);
    kayit.set("durum", f.durum);
    kayit.set("link", f.link);
    kayit.set("link_acilabilir", web_adresi_mi(f.link));
    firmalar.push_back(kayit);
  }
  data oneriler{data::type::list};
  for (const auto& o : onerilen_urunler) {
    data oneri;
    oneri.set("urun", o.urun);
    oneri.set("ozellik", o.ozellik);
    oneriler.push_back(oneri);
  }
  data degerler;
  degerler.set("veriler", firmalar);
  degerler.set("onerilen_urunler", oneriler);
  degerler.set("version", std::string(MEVCUT_SURUM));

  std::string sayfa = sablon.render(degerler);
  if (!sablon.is_valid()) throw platform::hata("Sayfa şablonu işlenemedi: " + sablon.error_message());
  return sayfa;
}

void index(const uygulama_ayarlari& ayarlar, const httplib::Request& istek, httplib::Response& yanit) {
  std::vector<scraper::firma_kaydi> veriler;
  std::vector<urun_zeka::urun_onerisi> onerilen_urunler;
  if (istek.method == "POST") {
    const form_alanlari alanlar = formu_oku(istek);
    const std::string sektor = alan(alanlar, "sektor");
    const std::string il_ilce = alan(alanlar, "il_ilce");
    if (!sektor.empty() && !il_ilce.empty()) {
      onerilen_urunler = ayarlar.urun_oner(sektor);
      try {
        veriler = ayarlar.google_maps_bot(sektor, il_ilce);
      } catch (const std::exception& e) {
        platform::satir_yaz(std::string("Bot Hatası: ") + e.what());
      } catch (...) {
        platform::satir_yaz("Bot Hatası: ");
      }
    }
  }
  yanit.set_content(sayfayi_olustur(ayarlar.sablon_klasoru, veriler, onerilen_urunler),
                    "text/html; charset=utf-8");
}

void duz_yanit(httplib::Response& yanit, int durum, const char* metin) {
  yanit.status = durum;
  yanit.set_content(metin, "text/plain; charset=utf-8");
}

// The server listens on loopback only, yet every web site the rep visits can
// make the browser send requests here, and a site that rebinds its own name
// to 127.0.0.1 could even read the answers. The Host header tells such
// requests apart: our own page always names 127.0.0.1 or localhost with our
// port.
bool bizim_adimiz_mi(const httplib::Request& istek, int port) {
  const std::string host = kucuk_harfle(istek.get_header_value("Host"));
  const std::string p = ":" + std::to_string(port);
  return host == "127.0.0.1" + p || host == "localhost" + p;
}

// A search and the close control act; another site must not trigger them by
// a form or a link. Browsers say where a request comes from in Sec-Fetch-Site
// (an address typed by hand is "none"); older ones only in Origin. Tools on
// this machine (curl, scripts) send neither and are allowed.
bool istek_kaynagi_uygun_mu(const httplib::Request& istek, int port) {
  if (istek.has_header("Sec-Fetch-Site")) {
    const std::string site = kucuk_harfle(istek.get_header_value("Sec-Fetch-Site"));
    return site == "same-origin" || site == "none";
  }
  if (istek.has_header("Origin")) {
    const std::string koken = kucuk_harfle(istek.get_header_value("Origin"));
    const std::string p = ":" + std::to_string(port);
    return koken == "http://127.0.0.1" + p || koken == "http://localhost" + p;
  }
  return true;
}

httplib::Server::HandlerResponse istegi_denetle(const uygulama_ayarlari& ayarlar,
                                                const httplib::Request& istek,
                                                httplib::Response& yanit) {
  using R = httplib::Server::HandlerResponse;
  if (!bizim_adimiz_mi(istek, ayarlar.port)) {
    duz_yanit(yanit, 403, "403 Forbidden");
    return R::Handled;
  }
  const std::string& m = istek.method;
  bool eylem = false;
  if (istek.path == "/") {
    if (m != "GET" && m != "HEAD" && m != "POST") {
      yanit.set_header("Allow", "GET, HEAD, POST");
      duz_yanit(yanit, 405, "405 Method Not Allowed");
      return R::Handled;
    }
    eylem = m == "POST";
  } else if (istek.path == "/programi_kapat") {
    // A HEAD must not end the program: link checkers and previews send it.
    if (m != "GET") {
      yanit.set_header("Allow", "GET");
      duz_yanit(yanit, 405, "405 Method Not Allowed");
      return R::Handled;
    }
    eylem = true;
  }
  if (eylem && !istek_kaynagi_uygun_mu(istek, ayarlar.port)) {
    duz_yanit(yanit, 403, "403 Forbidden");
    return R::Handled;
  }
  return R::Unhandled;
}

}  // namespace

void rotalari_kur(httplib::Server& sunucu, const uygulama_ayarlari& ayarlar) {
  sunucu.set_pre_routing_handler(
      [ayarlar](const httplib::Request& istek, httplib::Response& yanit) {
        return istegi_denetle(ayarlar, istek, yanit);
      });
  auto sayfa = [ayarlar](const httplib::Request& istek, httplib::Response& yanit) {
    index(ayarlar, istek, yanit);
  };
  sunucu.Get("/", sayfa);
  sunucu.Post("/", sayfa);
  sunucu.Get("/programi_kapat", [ayarlar](const httplib::Request&, httplib::Response&) {
    if (ayarlar.programi_kapat) {
      ayarlar.programi_kapat();
    } else {
      platform::hemen_cik(0);  // no answer: the page learns it from the closed connection
    }
  });
  // Left to itself cpp-httplib puts the exception's message in an
  // EXCEPTION_WHAT header; the browser gets a plain 500 and nothing more.
  sunucu.set_exception_handler(
      [](const httplib::Request&, httplib::Response& yanit, std::exception_ptr) {
        yanit.headers.clear();
        duz_yanit(yanit, 500, "500 Internal Server Error");
      });
  sunucu.set_error_handler([](const httplib::Request&, httplib::Response& yanit) {
    if (yanit.body.empty() && yanit.status == 404) duz_yanit(yanit, 404, "404 Not Found");
  });
}

namespace {

httplib::Server* uygulama = nullptr;  // made once by kur(), lives until the process ends

// cpp-httplib's default socket options set SO_REUSEPORT on Linux, with which
// a second program binds a port that is already taken without any error.
void soket_ayarla(socket_t soket) {
  int evet = 1;
  ::setsockopt(soket, SOL_SOCKET, SO_REUSEADDR, &evet, sizeof(evet));
  ::fcntl(soket, F_SETFD, FD_CLOEXEC);
}

}  // namespace

void kur() {
  const std::filesystem::path kaynak = platform::kaynak_klasoru();
  uygulama_ayarlari ayarlar;
  ayarlar.sablon_klasoru = kaynak / "templates";
  platform::ortam_degiskeni_ayarla("DORVEK_TARAYICI_KLASORU", (kaynak / "browsers").string());
  uygulama = new httplib::Server;
  uygulama->set_socket_options(soket_ayarla);
  rotalari_kur(*uygulama, ayarlar);
}

void baslat() {
  if (uygulama == nullptr) throw platform::hata("Web uygulaması kurulmadan başlatılamaz.");
  // The checker lives as long as the process and is never joined: the
  // process ends without waiting for it.
  std::thread([] { surum_kontrolu(); }).detach();
  std::thread([] {
    std::this_thread::sleep_for(TARAYICI_GECIKMESI);
    tarayiciyi_ac();
  }).detach();

  errno = 0;
  if (!uygulama->bind_to_port(DINLEME_ADRESI, PORT)) {
    std::string neden = errno != 0 ? std::string(" (") + std::strerror(errno) + ")" : "";
    throw platform::hata(std::string("Sunucu ") + DINLEME_ADRESI + ":" + std::to_string(PORT) +
                         " adresinde başlatılamadı; port başka bir program tarafından kullanılıyor olabilir" +
                         neden + ".");
  }
  if (!uygulama->listen_after_bind()) {
    throw platform::hata("Sunucu çalışırken beklenmedik şekilde durdu.");
  }
}

void tarayiciyi_ac() {
  platform::adres_ac(std::string("http://") + DINLEME_ADRESI + ":" + std::to_string(PORT), true);
}

}  // namespace app

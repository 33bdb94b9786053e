// The request guards: size and framing, our own host, where an action comes from, and the refusal pages.

#include <httplib.h>

#include <algorithm>
#include <string>
#include <utility>

#include "adres/adres.hpp"
#include "app/sunucu_ic.hpp"

namespace app::ic {

namespace {

// What the page may do, for every answer: nothing loaded from elsewhere,
// only its own inline style and scripts, requests and forms to itself,
// images from itself or made by its script (data:, blob:), and never shown
// inside another site's frame, where a baited click on the close control
// would pass as our own (inside the frame it is same-origin).
const char* const ICERIK_POLITIKASI =
    "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
    "img-src 'self' data: blob:; connect-src 'self'; form-action 'self'; base-uri 'none'; "
    "frame-ancestors 'none'";

}  // namespace

void guvenlik_basliklari(httplib::Response& yanit) {
  const std::pair<const char*, const char*> basliklar[] = {
      {"Content-Security-Policy", ICERIK_POLITIKASI},
      {"X-Frame-Options", "DENY"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
  };
  for (const auto& [ad, deger] : basliklar) {
    if (!yanit.has_header(ad)) yanit.set_header(ad, deger);
  }
}

namespace {

struct ret_metni {
  int durum;
  const char* baslik;
  const char* aciklama;
};

// The Turkish page for the statuses that refuse a request as malformed, too
// large or not ours to act on.
constexpr ret_metni RET_METINLERI[] = {
    {413, "İstek çok büyük", "Gönderilen veri bu sayfa için fazla büyük; istek reddedildi."},
    {431, "İstek başlıkları çok büyük", "İstekte fazla sayıda ya da çok uzun başlık var; istek reddedildi."},
    {414, "Adres çok uzun", "İstenen adres fazla uzun; istek reddedildi."},
    {411, "İsteğin uzunluğu belirtilmemiş",
     "Veri gönderen bir istek uzunluğunu belirtmelidir; istek reddedildi."},
    {400, "Geçersiz istek", "İstek okunamadı; istek reddedildi."},
    {403, "İstek reddedildi",
     "Bu istek yalnızca DORVEK'in kendi sayfasından yapılabilir; istek reddedildi. Program çalışmaya devam "
     "ediyor."},
    {503, "Başka bir arama çalışıyor",
     "Aynı anda en çok iki arama yapılabilir ve öteki aramalar henüz bitmedi. Biraz sonra yeniden deneyin. "
     "<a href=\"/\">Arama sayfasına dön</a>"},
};

// The refusal's text for `durum`; null for the statuses that have none.
const ret_metni* ret_metni_bul(int durum) {
  for (const ret_metni& r : RET_METINLERI) {
    if (r.durum == durum) return &r;
  }
  return nullptr;
}

// Whether the request announced a body that may not have been read: after a
// refusal its bytes would be taken for the next request on the connection.
bool govde_bildirdi_mi(const httplib::Request& istek) {
  return istek.has_header("Transfer-Encoding") ||
         (istek.has_header("Content-Length") && istek.get_header_value("Content-Length") != "0");
}

// Sets `metin` as the answer's body in a way that ends the connection once
// it is written: cpp-httplib keeps a connection open after any answer it
// writes whole, and closes it when the body's writer reports a failure. A
// refused request's unread body, or a malformed request's rest, must never
// be read as the next request.
void yaz_ve_kapat(httplib::Response& yanit, std::string metin, const char* tur) {
  const size_t uzunluk = metin.size();
  yanit.set_content_provider(uzunluk, tur,
                             [metin = std::move(metin)](size_t konum, size_t, httplib::DataSink& alici) {
                               alici.write(metin.data() + konum, metin.size() - konum);
                               return false;
                             });
}

// The limits hold before a request is read any further. cpp-httplib
// has read the request line and the headers by now (it bounds each line to
// 8 KiB but not their number); it reads the body only after this. Its own
// body cap does not cover a chunked body, and a body without a length is
// read until the connection closes, so both are refused here.
}  // namespace

int boyut_denetimi(const httplib::Request& istek, std::size_t govde_siniri) {
  if (istek.headers.size() > BASLIK_SINIRI) return 431;
  if (istek.has_header("Transfer-Encoding")) return 411;
  if (!istek.has_header("Content-Length")) {
    return istek.method == "POST" || istek.method == "PUT" || istek.method == "PATCH" ? 411 : 0;
  }
  // cpp-httplib reads the body by the first Content-Length; a proxy or
  // another reader may take another one, and the rest of the body would then
  // be a request of its own.
  const std::string uzunluk_degeri = istek.get_header_value("Content-Length");
  for (auto [bas, son] = istek.headers.equal_range("Content-Length"); bas != son; ++bas) {
    if (bas->second != uzunluk_degeri) return 400;
  }
  std::string_view uzunluk_metni = uzunluk_degeri;
  if (uzunluk_metni.empty() || uzunluk_metni.find_first_not_of("0123456789") != std::string_view::npos) {
    return 400;
  }
  uzunluk_metni.remove_prefix(std::min(uzunluk_metni.find_first_not_of('0'), uzunluk_metni.size()));
  if (uzunluk_metni.size() > 12) return 413;  // beyond any cap, and beyond stoull
  const unsigned long long uzunluk = uzunluk_metni.empty() ? 0 : std::stoull(std::string(uzunluk_metni));
  if (uzunluk > govde_siniri) return 413;
  // The same form limit as cpp-httplib's own, which only sees the type in
  // lower case: in upper case the form is decoded all the same.
  const std::string tur = adres::ascii_kucuk_harfle(istek.get_header_value("Content-Type"));
  if (tur.starts_with("application/x-www-form-urlencoded") && uzunluk > FORM_SINIRI) return 413;
  return 0;
}

namespace {

// The server listens on loopback only, yet every web site the rep visits can
// make the browser send requests here, and a site that rebinds its own name
// to 127.0.0.1 could even read the answers. The Host header tells such
// requests apart: our own page always names 127.0.0.1 or localhost with our
// port.
bool bizim_adimiz_mi(const httplib::Request& istek, int port) {
  const std::string host = adres::ascii_kucuk_harfle(istek.get_header_value("Host"));
  const std::string p = ":" + std::to_string(port);
  return host == "127.0.0.1" + p || host == "localhost" + p;
}

// A search and the close control act; another site must not trigger them by
// a form or a link. Browsers say where a request comes from in Sec-Fetch-Site;
// older ones only in Origin. Tools on this machine (curl, scripts) send
// neither and are allowed. "none" is the browser's own visit: an address
// typed by hand, and also a link opened from another program (mail, chat, a
// PDF), which stays "none" through any redirect the linked site answers with.
// A search may come that way; the close control only from our own page, so
// that no page on the web can end the program by redirecting to it.
bool istek_kaynagi_uygun_mu(const httplib::Request& istek, int port, bool kendiliginden_kabul) {
  if (istek.has_header("Sec-Fetch-Site")) {
    const std::string site = adres::ascii_kucuk_harfle(istek.get_header_value("Sec-Fetch-Site"));
    return site == "same-origin" || (kendiliginden_kabul && site == "none");
  }
  if (istek.has_header("Origin")) {
    const std::string koken = adres::ascii_kucuk_harfle(istek.get_header_value("Origin"));
    const std::string p = ":" + std::to_string(port);
    return koken == "http://127.0.0.1" + p || koken == "http://localhost" + p;
  }
  return true;
}

// Whether `liste` ("GET, HEAD, POST") names `yontem`.
bool listede_mi(std::string_view liste, std::string_view yontem) {
  while (!liste.empty()) {
    const size_t virgul = liste.find(',');
    std::string_view ad = liste.substr(0, virgul);
    while (ad.starts_with(' ')) ad.remove_prefix(1);
    if (ad == yontem) return true;
    if (virgul == std::string_view::npos) break;
    liste.remove_prefix(virgul + 1);
  }
  return false;
}

}  // namespace

const rota_kurali* kural_bul(std::span<const rota_kurali> kurallar, std::string_view yol) {
  for (const rota_kurali& k : kurallar) {
    if (yol == k.yol || (k.alt_yollar && yol.starts_with(k.yol) && k.yol.ends_with('/'))) return &k;
  }
  return nullptr;
}

bool istegi_reddet(std::span<const rota_kurali> kurallar, int port, const httplib::Request& istek,
                   httplib::Response& yanit) {
  guvenlik_basliklari(yanit);
  const rota_kurali* kural = kural_bul(kurallar, istek.path);
  // A path without a route is answered 404 by cpp-httplib, after the same
  // limits as the page's.
  if (const int durum = boyut_denetimi(istek, kural ? kural->govde_siniri : GOVDE_SINIRI); durum != 0) {
    yanit.status = durum;
    return true;
  }
  if (!bizim_adimiz_mi(istek, port)) {
    yanit.status = 403;
    return true;
  }
  if (kural == nullptr) return false;
  if (!listede_mi(kural->yontemler, istek.method)) {
    yanit.set_header("Allow", std::string(kural->yontemler));
    yanit.status = 405;
    return true;
  }
  if (listede_mi(kural->eylem_yontemleri, istek.method) &&
      !istek_kaynagi_uygun_mu(istek, port, kural->elle_acilabilir)) {
    yanit.status = 403;
    return true;
  }
  return false;
}

std::string ret_sayfasi(const char* baslik, const char* aciklama) {
  return std::string("<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>DORVEK - ") +
         baslik + "</title></head><body><h1>" + baslik + "</h1><p>" + aciklama + "</p></body></html>\n";
}

void hata_yaniti(const httplib::Request& istek, httplib::Response& yanit) {
  guvenlik_basliklari(yanit);
  // The exception handler's 500, and an answer that brings its own body
  // (the team's server's, passed on).
  if (!yanit.body.empty() || yanit.content_provider_) return;
  const ret_metni* ret = ret_metni_bul(yanit.status);
  const bool kapat = ret != nullptr || govde_bildirdi_mi(istek);
  std::string metin;
  const char* tur = "text/plain; charset=utf-8";
  if (ret != nullptr) {
    metin = ret_sayfasi(ret->baslik, ret->aciklama);
    tur = "text/html; charset=utf-8";
  } else if (yanit.status == 404) {
    metin = "404 Not Found";
  } else if (yanit.status == 405) {
    metin = "405 Method Not Allowed";
  } else {
    metin = std::to_string(yanit.status);
  }
  if (kapat) {
    yaz_ve_kapat(yanit, std::move(metin), tur);
  } else {
    yanit.set_content(metin, tur);
  }
}

}  // namespace app::ic

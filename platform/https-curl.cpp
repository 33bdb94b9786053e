#include "platform/https.hpp"

#include <curl/curl.h>

#include <memory>

#include "platform/hata.hpp"

namespace platform {
namespace {

struct curl_silici {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using curl_tutamaci = std::unique_ptr<CURL, curl_silici>;

// Collects the body and refuses it once it passes EN_BUYUK_GOVDE: returning
// less than was given makes libcurl abort the transfer with a write error,
// whether or not the server announced the length.
size_t govdeye_ekle(char* veri, size_t boyut, size_t adet, void* hedef) {
  auto* govde = static_cast<std::string*>(hedef);
  size_t n = boyut * adet;
  if (n > EN_BUYUK_GOVDE - govde->size()) return 0;
  govde->append(veri, n);
  return n;
}

// Setting an option only fails for an option this libcurl does not know or
// an out-of-memory; either way the request must not go out half set up.
template <typename T>
void ayarla(CURL* c, CURLoption secenek, T deger) {
  CURLcode sonuc = curl_easy_setopt(c, secenek, deger);
  if (sonuc != CURLE_OK) {
    throw hata(std::string("HTTPS isteği hazırlanamadı: ") + curl_easy_strerror(sonuc));
  }
}

}  // namespace

void internet_modulunu_hazirla() {
  CURLcode sonuc = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (sonuc != CURLE_OK) {
    throw hata(std::string("İnternet modülü başlatılamadı: ") + curl_easy_strerror(sonuc));
  }
}

std::string internet_modulu_adi() {
  return std::string("libcurl ") + curl_version_info(CURLVERSION_NOW)->version;
}

https_yaniti https_getir(const std::string& adres, const https_secenekleri& secenekler) {
  curl_tutamaci c(curl_easy_init());
  if (!c) throw hata("HTTPS isteği hazırlanamadı: libcurl tutamacı oluşturulamadı");

  https_yaniti yanit;
  char ayrinti[CURL_ERROR_SIZE] = {};
  ayarla(c.get(), CURLOPT_URL, adres.c_str());
  ayarla(c.get(), CURLOPT_ERRORBUFFER, ayrinti);
  ayarla(c.get(), CURLOPT_WRITEFUNCTION, &govdeye_ekle);
  ayarla(c.get(), CURLOPT_WRITEDATA, &yanit.govde);
  // We run on a background thread: libcurl must not use signals (SIGALRM for
  // resolver time-outs) that would hit whichever thread the kernel picks.
  ayarla(c.get(), CURLOPT_NOSIGNAL, 1L);

  // Whoever answers decides which download the user is offered, so the
  // server must prove who it is, and a redirect may not step down to plain
  // http, where anyone on the path could answer instead.
  ayarla(c.get(), CURLOPT_PROTOCOLS_STR, "https");
  ayarla(c.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  ayarla(c.get(), CURLOPT_SSL_VERIFYPEER, 1L);
  ayarla(c.get(), CURLOPT_SSL_VERIFYHOST, 2L);
  ayarla(c.get(), CURLOPT_FOLLOWLOCATION, 1L);
  // A redirect loop would otherwise keep one check going for as long as the
  // server likes.
  ayarla(c.get(), CURLOPT_MAXREDIRS, 10L);
  if (!secenekler.ca_dosyasi.empty()) {
    ayarla(c.get(), CURLOPT_CAINFO, secenekler.ca_dosyasi.c_str());
    ayarla(c.get(), CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }

  // No overall limit: a slow but steady answer is fine; a silent one is not.
  ayarla(c.get(), CURLOPT_CONNECTTIMEOUT, static_cast<long>(secenekler.baglanti_zaman_asimi.count()));
  ayarla(c.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  ayarla(c.get(), CURLOPT_LOW_SPEED_TIME, static_cast<long>(secenekler.bekleme_zaman_asimi.count()));

  CURLcode sonuc = curl_easy_perform(c.get());
  if (sonuc != CURLE_OK) {
    std::string mesaj = std::string("HTTPS isteği başarısız: ") + curl_easy_strerror(sonuc);
    if (sonuc == CURLE_WRITE_ERROR) {
      mesaj += " (yanıt " + std::to_string(EN_BUYUK_GOVDE) + " bayttan büyük)";
    } else if (ayrinti[0] != '\0') {
      mesaj += std::string(" (") + ayrinti + ")";
    }
    throw hata(mesaj);
  }
  curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &yanit.durum_kodu);
  return yanit;
}

}  // namespace platform

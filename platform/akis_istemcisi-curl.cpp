/*
 * Sends one HTTP request through libcurl and hands the answer's body out piece by piece. The
 * constructor sets the thread's easy handle up, attaches it to the multi handle and returns once
 * the final headers are in; the oku calls then drive the rest of the transfer. Data moves only
 * while calis runs, when the callbacks fill ic. Since successive requests on a thread share its
 * handles, an akis must be used and destroyed on the thread that made it, before that thread makes
 * the next one. Failures leave as akis_basarisiz.
 */
#include "platform/akis_istemcisi.hpp"

#include <curl/curl.h>

#include <cstring>

namespace platform {
namespace {

// Each thread keeps one multi handle and one easy handle: libcurl keeps the
// connections of a multi handle open between transfers, so every request a
// worker forwards after the first reuses the connection (and the TLS
// session) to the team's server.
struct is_parcacigi_tutamaclari {
  CURLM* coklu = nullptr;
  CURL* kolay = nullptr;
  // The easy handle must be out of the multi handle by now, which ~ic sees to, and is freed before
  // it.
  ~is_parcacigi_tutamaclari() {
    if (kolay != nullptr) curl_easy_cleanup(kolay);
    if (coklu != nullptr) curl_multi_cleanup(coklu);
  }
};

// Makes the handles on the thread's first call; one that could not be made is tried again on the
// next call, so a returned reference holds no null.
is_parcacigi_tutamaclari& tutamaclar() {
  thread_local is_parcacigi_tutamaclari t;
  if (t.coklu == nullptr) t.coklu = curl_multi_init();
  if (t.kolay == nullptr) t.kolay = curl_easy_init();
  if (t.coklu == nullptr || t.kolay == nullptr) {
    throw akis_basarisiz(akis_hatasi::diger, "HTTP istemcisi hazırlanamadı");
  }
  return t;
}

akis_hatasi hata_turu(CURLcode kod) {
  switch (kod) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return akis_hatasi::ulasilamadi;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
      return akis_hatasi::sertifika;
    // Both the connect limit and the low-speed limit set in the constructor end up here.
    case CURLE_OPERATION_TIMEDOUT:
      return akis_hatasi::zaman_asimi;
    default:
      return akis_hatasi::diger;
  }
}

}  // namespace

struct akis::ic {
  // Null until the easy handle is in the multi handle, so that the destructor detaches only what
  // was attached.
  is_parcacigi_tutamaclari* t = nullptr;
  curl_slist* liste = nullptr;
  std::string govde;  // the request body, which libcurl reads from here
  long durum = 0;
  http_basliklari basliklar;
  bool bas_tamam = false;  // the final answer's headers have all come
  bool bitti = false;
  CURLcode sonuc = CURLE_OK;
  std::string ayrinti;
  char hata_metni[CURL_ERROR_SIZE] = {};
  std::string gelen;  // body bytes not yet handed out

  // Called once for each header line, which has no closing zero, hence the copy by length.
  // Returning anything but n would make libcurl abort the transfer.
  static size_t baslik_al(char* veri, size_t boyut, size_t adet, void* kendi) {
    auto* b = static_cast<ic*>(kendi);
    const size_t n = boyut * adet;
    std::string satir(veri, n);
    while (!satir.empty() && (satir.back() == '\n' || satir.back() == '\r')) satir.pop_back();
    if (satir.starts_with("HTTP/")) {
      // A new status line: an interim answer (100 Continue) or a
      // redirect's is forgotten.
      b->basliklar.clear();
      b->durum = 0;
      // For "HTTP/1.1 200 OK" the space is at 8, so strtol starts at 9, reads 200 and stops at the
      // next space.
      const size_t bosluk = satir.find(' ');
      if (bosluk != std::string::npos) b->durum = std::strtol(satir.c_str() + bosluk + 1, nullptr, 10);
    } else if (satir.empty()) {
      // The blank line after a 100 leaves bas_tamam false, so the constructor goes on waiting for
      // the real answer.
      if (b->durum >= 200) b->bas_tamam = true;
    } else if (const size_t iki_nokta = satir.find(':'); iki_nokta != std::string::npos) {
      // Only the first colon splits: "Host: a:1" gives "Host" and "a:1".
      size_t bas = iki_nokta + 1;
      while (bas < satir.size() && (satir[bas] == ' ' || satir[bas] == '\t')) ++bas;
      b->basliklar.emplace_back(satir.substr(0, iki_nokta), satir.substr(bas));
    }
    return n;
  }

  static size_t govde_al(char* veri, size_t boyut, size_t adet, void* kendi) {
    auto* b = static_cast<ic*>(kendi);
    b->bas_tamam = true;
    b->gelen.append(veri, boyut * adet);
    return boyut * adet;
  }

  // Lets libcurl work until `yeter` holds, the transfer ends or `son` has
  // passed.
  template <typename K>
  void calis(K yeter,
             std::chrono::steady_clock::time_point son = std::chrono::steady_clock::time_point::max()) {
    // The callbacks run inside curl_multi_perform, so yeter can turn true there and is asked again
    // before any waiting. If it holds on entry, nothing is read from the network, which holds the
    // sender back while the caller is busy.
    while (!bitti && !yeter()) {
      int calisan = 0;
      CURLMcode m = curl_multi_perform(t->coklu, &calisan);
      if (m != CURLM_OK) throw akis_basarisiz(akis_hatasi::diger, curl_multi_strerror(m));
      int kalan = 0;
      while (CURLMsg* mesaj = curl_multi_info_read(t->coklu, &kalan)) {
        if (mesaj->msg == CURLMSG_DONE) {
          bitti = true;
          sonuc = mesaj->data.result;
        }
      }
      if (bitti || yeter()) break;
      const auto simdi = std::chrono::steady_clock::now();
      if (simdi >= son) break;
      int bekle = 1000;
      // With 250 ms left the poll waits 250 instead of 1000. Rounding up turns 0.4 ms into 1; a
      // wait of 0 would spin until the deadline.
      if (son - simdi < std::chrono::milliseconds(bekle)) {
        bekle = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(son - simdi).count());
      }
      m = curl_multi_poll(t->coklu, nullptr, 0, bekle, nullptr);
      if (m != CURLM_OK) throw akis_basarisiz(akis_hatasi::diger, curl_multi_strerror(m));
    }
    // bitti and sonuc stay set, so a failed transfer throws again on each later call instead of
    // looking like a normal end.
    if (bitti && sonuc != CURLE_OK) {
      std::string mesaj = curl_easy_strerror(sonuc);
      if (hata_metni[0] != '\0') mesaj += std::string(" (") + hata_metni + ")";
      throw akis_basarisiz(hata_turu(sonuc), mesaj);
    }
  }

  ~ic() {
    if (t != nullptr) {
      curl_multi_remove_handle(t->coklu, t->kolay);
      // The handle goes back to the thread clean but keeps its connection
      // cache in the multi handle.
      curl_easy_reset(t->kolay);
    }
    // Freed last, because libcurl keeps a pointer to the list rather than a copy.
    if (liste != nullptr) curl_slist_free_all(liste);
  }
};

namespace {

// curl_easy_setopt is variadic and converts nothing: T must be exactly what the option expects, so
// numbers are passed as 1L or cast to long or curl_off_t.
template <typename T>
void ayarla(CURL* c, CURLoption secenek, T deger) {
  if (curl_easy_setopt(c, secenek, deger) != CURLE_OK) {
    throw akis_basarisiz(akis_hatasi::diger, "HTTP isteği hazırlanamadı");
  }
}

}  // namespace

akis::akis(const akis_istegi& istek) : ic_(std::make_unique<ic>()) {
  ic& b = *ic_;
  is_parcacigi_tutamaclari& t = tutamaclar();
  CURL* c = t.kolay;
  ayarla(c, CURLOPT_URL, istek.adres.c_str());
  // The path goes out exactly as given: an id holding %2F must stay one id.
  ayarla(c, CURLOPT_PATH_AS_IS, 1L);
  ayarla(c, CURLOPT_PROTOCOLS_STR, "http,https");
  ayarla(c, CURLOPT_FOLLOWLOCATION, 0L);
  ayarla(c, CURLOPT_NOSIGNAL, 1L);
  ayarla(c, CURLOPT_SSL_VERIFYPEER, 1L);
  ayarla(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!istek.ca_dosyasi.empty()) {
    ayarla(c, CURLOPT_CAINFO, istek.ca_dosyasi.c_str());
    // Without this libcurl could still accept authorities from its default directory besides the
    // given file.
    ayarla(c, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  ayarla(c, CURLOPT_ERRORBUFFER, b.hata_metni);
  ayarla(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(istek.baglanti_zaman_asimi.count()));
  // Gives up when less than 1 byte a second arrives for the whole waiting time; a long answer that
  // keeps flowing has no overall limit.
  ayarla(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  ayarla(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(istek.bekleme_zaman_asimi.count()));
  ayarla(c, CURLOPT_HEADERFUNCTION, &ic::baslik_al);
  ayarla(c, CURLOPT_HEADERDATA, &b);
  ayarla(c, CURLOPT_WRITEFUNCTION, &ic::govde_al);
  ayarla(c, CURLOPT_WRITEDATA, &b);
  if (!istek.kullanici.empty()) {
    ayarla(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    ayarla(c, CURLOPT_USERNAME, istek.kullanici.c_str());
    ayarla(c, CURLOPT_PASSWORD, istek.parola.c_str());
  }
  if (istek.yontem == "HEAD") {
    ayarla(c, CURLOPT_NOBODY, 1L);
  } else if (istek.yontem != "GET" || !istek.govde.empty()) {
    // POSTFIELDS keeps only the pointer, so the copy must live as long as the transfer. The
    // explicit size lets the body hold zero bytes, and CUSTOMREQUEST puts the caller's method in
    // place of POST.
    b.govde = istek.govde;
    ayarla(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(b.govde.size()));
    ayarla(c, CURLOPT_POSTFIELDS, b.govde.data());
    ayarla(c, CURLOPT_CUSTOMREQUEST, istek.yontem.c_str());
  }
  for (const auto& [ad, deger] : istek.basliklar) {
    // A failed append returns null but leaves the old list intact; b.liste still holds it for the
    // destructor to free.
    curl_slist* yeni = curl_slist_append(b.liste, (ad + ": " + deger).c_str());
    if (yeni == nullptr) throw akis_basarisiz(akis_hatasi::diger, "HTTP isteği hazırlanamadı");
    b.liste = yeni;
  }
  // libcurl would otherwise ask for "100 Continue" before a large body and
  // wait a second for it.
  b.liste = curl_slist_append(b.liste, "Expect:");
  ayarla(c, CURLOPT_HTTPHEADER, b.liste);
  if (curl_multi_add_handle(t.coklu, c) != CURLM_OK) {
    throw akis_basarisiz(akis_hatasi::diger, "HTTP isteği başlatılamadı");
  }
  b.t = &t;
  b.calis([&b] { return b.bas_tamam; });
  if (!b.bas_tamam) throw akis_basarisiz(akis_hatasi::ulasilamadi, "sunucu yanıt vermedi");
}

akis::~akis() = default;

long akis::durum() const { return ic_->durum; }
const http_basliklari& akis::basliklar() const { return ic_->basliklar; }

bool akis::oku(std::string& parca) {
  ic& b = *ic_;
  // Bytes already gathered are handed out even when the transfer has ended; the call after that
  // returns false and leaves parca untouched.
  b.calis([&b] { return !b.gelen.empty(); });
  if (b.gelen.empty()) return false;
  parca.swap(b.gelen);
  b.gelen.clear();
  return true;
}

bool akis::oku(std::string& parca, std::chrono::milliseconds en_cok) {
  ic& b = *ic_;
  b.calis([&b] { return !b.gelen.empty(); }, std::chrono::steady_clock::now() + en_cok);
  parca.clear();
  // True with an empty parca means that time ran out while the answer is still open; false means
  // that it has ended.
  if (b.gelen.empty()) return !b.bitti;
  parca.swap(b.gelen);
  return true;
}

}  // namespace platform

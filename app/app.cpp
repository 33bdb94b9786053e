#include "app/app.hpp"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <kainjow/mustache.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "adres/adres.hpp"
#include "app/app_ic.hpp"
#include "app/ekip.hpp"
#include "app/sayfa_verisi.hpp"
#include "app/surum_kontrolu.hpp"
#include "platform/hata.hpp"
#include "platform/istisna.hpp"
#include "platform/konsol.hpp"
#include "platform/soket.hpp"
#include "platform/surec.hpp"
#include "platform/tarayici_konumu.hpp"
#include "platform/yol.hpp"
#include "tarayici/tarayici.hpp"

namespace app {

const char* const VERSIYON_URL = "https://" DORVEK_GUNCELLEME_SUNUCUSU "/api/version.json";

namespace ic {

// The form comes from the body alone. cpp-httplib merges the address's query
// into req.params as well, and a search must never run from a link that a web
// page made up, so the body is parsed on its own here.
form_alanlari formu_oku(const httplib::Request& istek) {
  form_alanlari alanlar;
  const std::string tur = adres::ascii_kucuk_harfle(istek.get_header_value("Content-Type"));
  if (tur.starts_with("application/x-www-form-urlencoded")) {
    httplib::Params govde;
    httplib::detail::parse_query_text(istek.body, govde);
    for (const auto& [ad, deger] : govde) alanlar.emplace(ad, deger);  // first value wins
  } else if (tur.starts_with("multipart/form-data")) {
    for (const auto& [ad, parca] : istek.files) {
      if (parca.filename.empty()) alanlar.emplace(ad, parca.content);
    }
  }
  return alanlar;
}

const char* arama_durumu_adi(scraper::arama_durumu durum) {
  switch (durum) {
    case scraper::arama_durumu::bulundu:
      return "tamam";
    case scraper::arama_durumu::bulunamadi:
      return "bos";
    default:
      return "hata";
  }
}

std::string arama_hata_mesaji(const scraper::arama_sonucu& sonuc) {
  using scraper::arama_durumu;
  switch (sonuc.durum) {
    case arama_durumu::bulundu:
    case arama_durumu::bulunamadi:
      return "";
    case arama_durumu::tarayici_yok:
      return std::string("Arama yapılamadı: Chromium bulunamadı. ") + platform::tarayici_kurulum_ogudu();
    case arama_durumu::ulasilamadi:
      return "Arama yapılamadı: Google Maps'e ulaşılamadı. İnternet bağlantınızı denetleyin, sonra yeniden "
             "arayın.";
    case arama_durumu::zamaninda_yuklenmedi:
      return "Arama yapılamadı: Google Maps zamanında yüklenmedi. Bağlantı çok yavaş ya da Google Maps şu an "
             "geç yanıt veriyor; biraz bekleyip yeniden arayın.";
    case arama_durumu::engellendi:
      return "Arama yapılamadı: Google bu bilgisayardan yapılan aramaları geçici olarak durdurdu. Bir süre "
             "(yarım saat kadar) bekleyip yeniden arayın; arka arkaya denemek durdurmayı uzatır.";
    case arama_durumu::onay_gecilemedi:
      return "Arama yapılamadı: Google'ın çerez onayı sayfası geçilemedi. Biraz sonra yeniden arayın; "
             "sürerse "
             "konsoldaki ayrıntıyı bildirin.";
    case arama_durumu::diger:
      break;
  }
  return sonuc.ayrinti.empty() ? "Arama yapılamadı." : "Arama yapılamadı: " + sonuc.ayrinti;
}

}  // namespace ic

namespace {

using ic::form_alanlari;

// How long one read of a request may wait, and how long a kept-alive
// connection may sit idle before its next request.
constexpr std::chrono::seconds OKUMA_SURESI{5};
constexpr std::chrono::seconds BOSTA_BAGLANTI_SURESI{5};
constexpr std::size_t BAGLANTI_BASINA_ISTEK = 100;

std::string alan(const form_alanlari& alanlar, const std::string& ad) {
  auto it = alanlar.find(ad);
  return it == alanlar.end() ? std::string() : it->second;
}

std::string sablonu_oku(const std::filesystem::path& yol) {
  // A folder opens as a stream on Linux and reads as nothing; an empty file
  // reads as nothing too. Neither is a page, and both would pass as one.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(yol, ec)) {
    throw platform::hata("Sayfa şablonu bir dosya değil ya da yok: " + platform::yol_metni(yol));
  }
  std::ifstream dosya(yol, std::ios::binary);
  if (!dosya) throw platform::hata("Sayfa şablonu açılamadı: " + platform::yol_metni(yol));
  // Read straight into the text, in pieces: the file may change size while
  // it is read, and a stream buffer in between would copy it twice.
  std::string metin;
  char parca[16384];
  while (dosya.read(parca, sizeof parca) || dosya.gcount() > 0) {
    metin.append(parca, static_cast<size_t>(dosya.gcount()));
  }
  if (dosya.bad()) throw platform::hata("Sayfa şablonu okunamadı: " + platform::yol_metni(yol));
  if (metin.empty()) throw platform::hata("Sayfa şablonu boş: " + platform::yol_metni(yol));
  return metin;
}

// The values the page is rendered with: no search yet (nullopt), or its
// outcome.
kainjow::mustache::data sayfa_degerleri(const std::optional<scraper::arama_sonucu>& arama,
                                        const std::vector<urun_zeka::urun_onerisi>& onerilen_urunler) {
  static const std::vector<scraper::firma_kaydi> HIC;
  const std::vector<scraper::firma_kaydi>& veriler = arama ? arama->kayitlar : HIC;
  using kainjow::mustache::data;
  data firmalar{data::type::list};
  for (const auto& f : veriler) {
    data kayit;
    for (const auto& s : scraper::FIRMA_SUTUNLARI) kayit.set(s.alan, f.*s.deger);
    kayit.set("link_acilabilir", adres::harita_linki_mi(f.link));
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
  // The same for every answer: the table's headers by field, and what the
  // script takes from the program.
  static const std::string veri = ic::sayfa_verisi();
  data basliklar;
  for (const auto& s : scraper::FIRMA_SUTUNLARI) basliklar.set(s.alan, std::string(s.tablo_basligi));
  degerler.set("basliklar", basliklar);
  degerler.set("sayfa_verisi", veri);
  // The page is told what happened and never guesses it from the lists.
  const std::string durum = arama ? ic::arama_durumu_adi(arama->durum) : "yok";
  degerler.set("arama", durum);
  degerler.set("arama_yok", durum == "yok");
  degerler.set("arama_bos", durum == "bos");
  degerler.set("arama_hata", durum == "hata");
  degerler.set("arama_hata_mesaji", arama ? ic::arama_hata_mesaji(*arama) : std::string());
  return degerler;
}

// One template text and what is made of it once: its parse (some
// milliseconds for its 64 KB) and the page without a search, which every
// GET / shows alike. Never changed once made, so it is shared without a
// lock.
struct sablon_onbellegi {
  explicit sablon_onbellegi(std::string m) : metin(std::move(m)), cozumlenmis(metin) {
    if (!cozumlenmis.is_valid()) return;
    kainjow::mustache::mustache kopya = cozumlenmis;  // rendering changes the object
    bos_sayfa = kopya.render(sayfa_degerleri(std::nullopt, {}));
    if (!kopya.is_valid()) isleme_hatasi = kopya.error_message();
  }
  const std::string metin;
  const kainjow::mustache::mustache cozumlenmis;
  std::string bos_sayfa;
  std::string isleme_hatasi;  // non-empty when the page without a search failed to render
};

// The cache for the template text read now: the one kept when the text is
// the same, else a new one, which replaces it. The lock guards only the
// pointer: the text is compared, and a new one made, outside it.
std::shared_ptr<const sablon_onbellegi> sablon_onbellegi_al(std::string metin) {
  static std::mutex kilit;
  static std::shared_ptr<const sablon_onbellegi> son;
  std::shared_ptr<const sablon_onbellegi> mevcut;
  {
    std::lock_guard<std::mutex> k(kilit);
    mevcut = son;
  }
  if (mevcut && mevcut->metin == metin) return mevcut;
  auto yeni = std::make_shared<const sablon_onbellegi>(std::move(metin));
  std::lock_guard<std::mutex> k(kilit);
  son = yeni;
  return yeni;
}

// What the page shows about the search: none yet (nullopt), or its outcome.
std::string sayfayi_olustur(const std::filesystem::path& sablon_klasoru,
                            const std::optional<scraper::arama_sonucu>& arama,
                            const std::vector<urun_zeka::urun_onerisi>& onerilen_urunler) {
  // Read at every request: a template fixed on disk shows at the next
  // reload, and a broken one fails only the request that meets it.
  const auto sablon = sablon_onbellegi_al(sablonu_oku(sablon_klasoru / SAYFA_SABLONU));
  if (!sablon->cozumlenmis.is_valid()) {
    throw platform::hata("Sayfa şablonu bozuk: " + sablon->cozumlenmis.error_message());
  }
  if (!arama && onerilen_urunler.empty()) {
    if (!sablon->isleme_hatasi.empty())
      throw platform::hata("Sayfa şablonu işlenemedi: " + sablon->isleme_hatasi);
    return sablon->bos_sayfa;
  }
  kainjow::mustache::mustache kopya = sablon->cozumlenmis;
  std::string sayfa = kopya.render(sayfa_degerleri(arama, onerilen_urunler));
  if (!kopya.is_valid()) throw platform::hata("Sayfa şablonu işlenemedi: " + kopya.error_message());
  return sayfa;
}

// A multipart form is known field by field only once it is read, so its
// fields get the url-encoded form's limit here: the whole body is capped far
// higher, for the boundaries and part headers.
bool cok_parcali_alan_fazla_buyuk_mu(const httplib::Request& istek) {
  for (const auto& [ad, parca] : istek.files) {
    if (parca.filename.empty() && parca.content.size() > ic::FORM_SINIRI) return true;
  }
  return false;
}

void index(const uygulama_ayarlari& ayarlar, const httplib::Request& istek, httplib::Response& yanit) {
  std::optional<scraper::arama_sonucu> arama;
  std::vector<urun_zeka::urun_onerisi> onerilen_urunler;
  if (istek.method == "POST") {
    if (cok_parcali_alan_fazla_buyuk_mu(istek)) {
      yanit.status = 413;  // the error answer fills in the page
      return;
    }
    const form_alanlari alanlar = ic::formu_oku(istek);
    const std::string sektor = alan(alanlar, "sektor");
    const std::string il_ilce = alan(alanlar, "il_ilce");
    if (!sektor.empty() && !il_ilce.empty()) {
      onerilen_urunler = ayarlar.urun_oner(sektor);
      // A failure that escapes the finder is a failed search too; the
      // records it may have gathered are not shown.
      arama.emplace();
      try {
        arama = ayarlar.isletme_ara(sektor, il_ilce);
      } catch (const std::exception& e) {
        arama->durum = scraper::arama_durumu::diger;
        arama->ayrinti = platform::konsol_guvenli(e.what());
        platform::satir_yaz("Bot Hatası: " + arama->ayrinti);
      } catch (...) {
        // No message to give: what is known is its type.
        arama->durum = scraper::arama_durumu::diger;
        arama->ayrinti = "açıklaması olmayan bir hata (tür: " + platform::istisna_turu() + ")";
        platform::satir_yaz("Bot Hatası: " + arama->ayrinti);
      }
    }
  }
  // Sent as it is, through a provider of known length: the page goes only to
  // the browser on this machine, and cpp-httplib compresses a body at
  // brotli's slowest quality, which held every load of the page some
  // hundred milliseconds (more as the page grows) to save bytes loopback
  // carries in no time.
  auto sayfa =
      std::make_shared<const std::string>(sayfayi_olustur(ayarlar.sablon_klasoru, arama, onerilen_urunler));
  yanit.set_content_provider(sayfa->size(), "text/html; charset=utf-8",
                             [sayfa](size_t konum, size_t uzunluk, httplib::DataSink& hedef) {
                               return hedef.write(sayfa->data() + konum, uzunluk);
                             });
}

// The places for searches: at most ESZAMANLI_ARAMA_SINIRI run, at most
// BEKLEYEN_ARAMA_SINIRI wait, each for a bounded time. A search that waits
// holds its worker (cpp-httplib answers on the thread that read the
// request), hence the bound on how many may wait.
class arama_kapisi {
 public:
  // Whether a place was had within `sure`; false at once when as many
  // searches wait as may.
  bool gir(std::chrono::milliseconds sure) {
    std::unique_lock<std::mutex> k(kilit_);
    // A newcomer goes ahead only when nobody waits: a place that frees up
    // belongs to a search that has waited for it.
    if (bekleyen_ == 0 && calisan_ < ESZAMANLI_ARAMA_SINIRI) {
      ++calisan_;
      return true;
    }
    if (bekleyen_ >= BEKLEYEN_ARAMA_SINIRI) return false;
    ++bekleyen_;
    const bool girdi = bos_yer_.wait_for(k, sure, [this] { return calisan_ < ESZAMANLI_ARAMA_SINIRI; });
    --bekleyen_;
    if (girdi) ++calisan_;
    return girdi;
  }

  void cik() {
    {
      std::lock_guard<std::mutex> k(kilit_);
      --calisan_;
    }
    bos_yer_.notify_one();
  }

 private:
  std::mutex kilit_;
  std::condition_variable bos_yer_;
  std::size_t calisan_ = 0;
  std::size_t bekleyen_ = 0;
};

// Whether `istek` would run a search: a post whose form has both fields.
bool arama_istegi_mi(const httplib::Request& istek) {
  if (istek.method != "POST" || cok_parcali_alan_fazla_buyuk_mu(istek)) return false;
  const form_alanlari alanlar = ic::formu_oku(istek);
  return !alan(alanlar, "sektor").empty() && !alan(alanlar, "il_ilce").empty();
}

// `index` for a search once it has its place; the "another search is
// running" answer (503) when it gets none in time.
void sirayla_index(arama_kapisi& kapi, const uygulama_ayarlari& ayarlar, const httplib::Request& istek,
                   httplib::Response& yanit) {
  if (!arama_istegi_mi(istek)) {
    index(ayarlar, istek, yanit);
    return;
  }
  if (!kapi.gir(ayarlar.arama_bekleme_siniri)) {
    yanit.set_header("Retry-After", "30");
    yanit.status = 503;  // the error answer fills in the page
    return;
  }
  struct yer_birak {
    arama_kapisi& k;
    ~yer_birak() { k.cik(); }
  } birak{kapi};
  index(ayarlar, istek, yanit);
}

void duz_yanit(httplib::Response& yanit, int durum, const char* metin) {
  yanit.status = durum;
  yanit.set_content(metin, "text/plain; charset=utf-8");
}

// What the page may do, for every answer: nothing loaded from elsewhere,
// only its own inline style and scripts, requests and forms to itself,
// images from itself or made by its script (data:, blob:), and never shown
// inside another site's frame, where a baited click on the close control
// would pass as our own (inside the frame it is same-origin).
const char* const ICERIK_POLITIKASI =
    "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
    "img-src 'self' data: blob:; connect-src 'self'; form-action 'self'; base-uri 'none'; "
    "frame-ancestors 'none'";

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

// What the rep is told, at start and on the page, when the program runs
// without its templates folder: most often a dorvek.exe double-clicked
// inside the zip, which Windows copies alone into a temporary folder.
const char* const SABLON_KLASORU_YOK = "templates klasörü bulunamadı";
const char* const SABLON_KLASORU_OGUDU =
    "DORVEK sayfasını programın yanındaki templates klasöründen okur. Zip dosyası açılmadan içinden "
    "çalıştırıldıysa bu klasör yoktur: zip dosyasını önce bir klasöre çıkarın (sağ tık, Tümünü ayıkla), "
    "sonra o klasördeki dorvek.exe'yi çalıştırın.";

// The short page for a request that is refused as it stands.
std::string ret_sayfasi(const char* baslik, const char* aciklama) {
  return std::string("<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>DORVEK - ") +
         baslik + "</title></head><body><h1>" + baslik + "</h1><p>" + aciklama + "</p></body></html>\n";
}

struct ret_metni {
  const char* baslik;
  const char* aciklama;
};

// The Turkish page for the statuses that refuse a request as malformed, too
// large or not ours to act on; null for the others.
const ret_metni* ret_metni_bul(int durum) {
  static const ret_metni COK_BUYUK{"İstek çok büyük",
                                   "Gönderilen veri bu sayfa için fazla büyük; istek reddedildi."};
  static const ret_metni BASLIKLAR{"İstek başlıkları çok büyük",
                                   "İstekte fazla sayıda ya da çok uzun başlık var; istek reddedildi."};
  static const ret_metni ADRES{"Adres çok uzun", "İstenen adres fazla uzun; istek reddedildi."};
  static const ret_metni UZUNLUK{"İsteğin uzunluğu belirtilmemiş",
                                 "Veri gönderen bir istek uzunluğunu belirtmelidir; istek reddedildi."};
  static const ret_metni GECERSIZ{"Geçersiz istek", "İstek okunamadı; istek reddedildi."};
  static const ret_metni ARAMA_SURUYOR{
      "Başka bir arama çalışıyor",
      "Aynı anda en çok iki arama yapılabilir ve öteki aramalar henüz bitmedi. Biraz sonra yeniden "
      "deneyin. <a href=\"/\">Arama sayfasına dön</a>"};
  static const ret_metni YASAK{"İstek reddedildi",
                               "Bu istek yalnızca DORVEK'in kendi sayfasından yapılabilir; istek reddedildi. "
                               "Program çalışmaya devam ediyor."};
  switch (durum) {
    case 413:
      return &COK_BUYUK;
    case 431:
      return &BASLIKLAR;
    case 414:
      return &ADRES;
    case 411:
      return &UZUNLUK;
    case 400:
      return &GECERSIZ;
    case 403:
      return &YASAK;
    case 503:
      return &ARAMA_SURUYOR;
    default:
      return nullptr;
  }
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

// The limits that hold before a request is read any further. cpp-httplib
// has read the request line and the headers by now (it bounds each line to
// 8 KiB but not their number); it reads the body only after this. Its own
// body cap does not cover a chunked body, and a body without a length is
// read until the connection closes, so both are refused here.
int boyut_denetimi(const httplib::Request& istek) {
  if (istek.headers.size() > ic::BASLIK_SINIRI) return 431;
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
  if (uzunluk > (ekip::vekil_yolu_mu(istek.path) ? ekip::GOVDE_SINIRI : ic::GOVDE_SINIRI)) return 413;
  // The same form limit as cpp-httplib's own, which only sees the type in
  // lower case: in upper case the form is decoded all the same.
  const std::string tur = adres::ascii_kucuk_harfle(istek.get_header_value("Content-Type"));
  if (tur.starts_with("application/x-www-form-urlencoded") && uzunluk > ic::FORM_SINIRI) return 413;
  return 0;
}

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

// Set on a worker whose request came with more header lines than the limit:
// cpp-httplib stores every one before any handler sees the request (a few
// million lines take over a gigabyte), and the worker gives that memory
// back once the request is gone.
thread_local bool buyuk_istek_goruldu = false;

// cpp-httplib's pool, each connection's work followed by giving back the
// memory of a request with too many header lines.
class isci_havuzu : public httplib::TaskQueue {
 public:
  explicit isci_havuzu(std::size_t n) : havuz_(n) {}
  void enqueue(std::function<void()> is) override {
    havuz_.enqueue([is = std::move(is)] {
      is();
      if (buyuk_istek_goruldu) {
        buyuk_istek_goruldu = false;
        platform::bos_bellegi_birak();
      }
    });
  }
  void shutdown() override { havuz_.shutdown(); }

 private:
  httplib::ThreadPool havuz_;
};

httplib::Server::HandlerResponse istegi_denetle(const uygulama_ayarlari& ayarlar,
                                                const httplib::Request& istek, httplib::Response& yanit) {
  using R = httplib::Server::HandlerResponse;
  guvenlik_basliklari(yanit);
  if (const int durum = boyut_denetimi(istek); durum != 0) {
    if (durum == 431) buyuk_istek_goruldu = true;
    yanit.status = durum;  // the error answer fills in the page
    return R::Handled;
  }
  if (!bizim_adimiz_mi(istek, ayarlar.port)) {
    yanit.status = 403;
    return R::Handled;
  }
  const std::string& m = istek.method;
  bool eylem = false;
  bool kendiliginden_kabul = true;
  if (istek.path == "/") {
    if (m != "GET" && m != "HEAD" && m != "POST") {
      yanit.set_header("Allow", "GET, HEAD, POST");
      yanit.status = 405;
      return R::Handled;
    }
    eylem = m == "POST";
  } else if (istek.path == "/programi_kapat") {
    // A HEAD must not end the program: link checkers and previews send it.
    if (m != "GET") {
      yanit.set_header("Allow", "GET");
      yanit.status = 405;
      return R::Handled;
    }
    eylem = true;
    kendiliginden_kabul = false;
  } else if (ekip::ekip_yolu_mu(istek.path)) {
    // Only the page may use the team's connection and its login.
    eylem = true;
    kendiliginden_kabul = false;
  }
  if (eylem && !istek_kaynagi_uygun_mu(istek, ayarlar.port, kendiliginden_kabul)) {
    yanit.status = 403;
    return R::Handled;
  }
  return R::Unhandled;
}

}  // namespace

void rotalari_kur(httplib::Server& sunucu, const uygulama_ayarlari& ayarlar) {
  sunucu.set_pre_routing_handler([ayarlar](const httplib::Request& istek, httplib::Response& yanit) {
    return istegi_denetle(ayarlar, istek, yanit);
  });
  auto kapi = std::make_shared<arama_kapisi>();
  auto sayfa = [ayarlar, kapi](const httplib::Request& istek, httplib::Response& yanit) {
    sirayla_index(*kapi, ayarlar, istek, yanit);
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
  // EXCEPTION_WHAT header; the browser gets a plain 500 and nothing more,
  // and the console one line with the cause. Without the templates folder
  // (the program started from inside its zip) the rep is told what to do.
  const std::filesystem::path sablon_klasoru = ayarlar.sablon_klasoru;
  sunucu.set_exception_handler([sablon_klasoru](const httplib::Request&, httplib::Response& yanit,
                                                const std::exception_ptr& hata) {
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
      yanit.set_content(ret_sayfasi(SABLON_KLASORU_YOK, SABLON_KLASORU_OGUDU), "text/html; charset=utf-8");
    } else {
      duz_yanit(yanit, 500, "500 Internal Server Error");
    }
  });
  // Every answer of 400 and above passes here, those that cpp-httplib makes
  // itself (a malformed request, a body over the cap) too.
  sunucu.set_error_handler([](const httplib::Request& istek, httplib::Response& yanit) {
    guvenlik_basliklari(yanit);
    // The 500 above, and an answer that brings its own body (the team's
    // server's, passed on).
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
  });
  // cpp-httplib's default pool follows the machine's cores (8 on a small
  // one); sized here so that searches, running and waiting, leave workers
  // for everything else.
  sunucu.new_task_queue = [] { return new isci_havuzu(ISCI_SAYISI); };
  // The team's route takes the largest bodies; the request checks hold every
  // other route to its own cap before the body is read.
  sunucu.set_payload_max_length(ekip::GOVDE_SINIRI);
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

namespace {

// The variable by which a browser-automation driver would find downloadable
// browser builds. Ours is always handed the executable's full path and reads
// it nowhere; the program sets it for whatever looks for it in its process.
constexpr const char* TARAYICI_KLASORU_DEGISKENI = "DORVEK_TARAYICI_KLASORU";

httplib::Server* uygulama = nullptr;  // made once by kur(), lives until the process ends

std::string sayfa_adresi() { return std::string("http://") + DINLEME_ADRESI + ":" + std::to_string(PORT); }

// The page is opened once: by the timer, or at once when another copy of
// the program already serves it.
std::atomic<bool> sayfa_acildi{false};
void sayfayi_bir_kez_ac() {
  if (!sayfa_acildi.exchange(true)) tarayiciyi_ac();
}

// Whether what holds our port is DORVEK itself: a copy that answers its
// own page (its title names it) at once. Anything else, or no answer within
// a second, is another program.
bool dorvek_acik_mi() {
  httplib::Client istemci(DINLEME_ADRESI, PORT);
  istemci.set_connection_timeout(std::chrono::seconds(1));
  istemci.set_read_timeout(std::chrono::seconds(1));
  istemci.set_write_timeout(std::chrono::seconds(1));
  const httplib::Result yanit = istemci.Get("/");
  return yanit && (yanit->status == 200 || yanit->status == 500) &&
         yanit->body.find("<title>DORVEK") != std::string::npos;
}

// cpp-httplib's default socket options would let a second program share
// the port (SO_REUSEPORT on Linux, SO_REUSEADDR on Windows), and a taken
// port must reach the error screen instead.
void soket_ayarla(socket_t soket) {
  platform::dinleme_soketini_ayarla(static_cast<platform::soket_numarasi>(soket));
}

}  // namespace

void kur() {
  const std::filesystem::path kaynak = platform::kaynak_klasoru();
  uygulama_ayarlari ayarlar;
  ayarlar.sablon_klasoru = kaynak / "templates";
  std::error_code ec;
  if (!std::filesystem::is_directory(ayarlar.sablon_klasoru, ec)) {
    platform::satir_yaz(std::string("HATA: ") + SABLON_KLASORU_YOK + " (" +
                        platform::konsol_guvenli(platform::yol_metni(ayarlar.sablon_klasoru)) + "). " +
                        SABLON_KLASORU_OGUDU);
  }
  platform::ortam_degiskeni_ayarla(TARAYICI_KLASORU_DEGISKENI, platform::yol_metni(kaynak / "browsers"));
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
    std::this_thread::sleep_for(SAYFA_ACMA_GECIKMESI);
    sayfayi_bir_kez_ac();
  }).detach();
  // Profile folders that an ended program left (the close control and a
  // killed program clean nothing up) are swept once now as well as before
  // every search: a rep who never searches again must not keep them. Off
  // the server's path, since it reads the whole temporary folder; never
  // joined, and it never throws.
  std::thread([] { tarayici::artiklari_temizle(); }).detach();

  platform::soket_hatasini_unut();
  if (!uygulama->bind_to_port(DINLEME_ADRESI, PORT)) {
    const std::string ayrinti = platform::soket_hatasi();
    if (dorvek_acik_mi()) {
      // The rep started the program a second time: the first copy's page
      // is what they want.
      sayfayi_bir_kez_ac();
      throw platform::hata(
          "DORVEK zaten açık: sayfası " + sayfa_adresi() +
          " adresinde. Tarayıcınızda bu adresi kullanın; bu ikinci kopyayı kapatabilirsiniz.");
    }
    std::string neden = !ayrinti.empty() ? " (" + ayrinti + ")" : "";
    throw platform::hata(std::string("Sunucu ") + DINLEME_ADRESI + ":" + std::to_string(PORT) +
                         " adresinde başlatılamadı; port başka bir program tarafından kullanılıyor olabilir" +
                         neden + ".");
  }
  // Listening from here on: the rep whose browser did not open has the
  // address to type.
  platform::satir_yaz("Sayfa: " + sayfa_adresi() + " (tarayıcı açılmazsa bu adresi tarayıcınızda açın)");
  if (!uygulama->listen_after_bind()) {
    throw platform::hata("Sunucu çalışırken beklenmedik şekilde durdu.");
  }
}

void tarayiciyi_ac() { platform::adres_ac(sayfa_adresi(), true); }

}  // namespace app

// The page and its values: the posted form, the outcome in Turkish, the template and its cache, "/".

#include <httplib.h>

#include <fstream>
#include <kainjow/mustache.hpp>
#include <utility>

#include "adres/adres.hpp"
#include "app/app_ic.hpp"
#include "app/sayfa_verisi.hpp"
#include "app/sunucu_ic.hpp"
#include "platform/hata.hpp"
#include "platform/istisna.hpp"
#include "platform/konsol.hpp"
#include "platform/tarayici_konumu.hpp"
#include "platform/yol.hpp"

namespace app::ic {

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

namespace {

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
// outcome, and what the script takes from the program.
kainjow::mustache::data sayfa_degerleri(const std::optional<scraper::arama_sonucu>& arama,
                                        const std::vector<urun_zeka::urun_onerisi>& onerilen_urunler,
                                        const std::string& sayfa_verisi) {
  using kainjow::mustache::data;
  data firmalar{data::type::list};
  const std::vector<scraper::firma_kaydi> hic;
  for (const auto& f : arama ? arama->kayitlar : hic) {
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
  data basliklar;
  for (const auto& s : scraper::FIRMA_SUTUNLARI) basliklar.set(s.alan, std::string(s.tablo_basligi));
  degerler.set("basliklar", basliklar);
  degerler.set("sayfa_verisi", sayfa_verisi);
  // The page is told what happened and never guesses it from the lists.
  const std::string durum = arama ? ic::arama_durumu_adi(arama->durum) : "yok";
  degerler.set("arama", durum);
  degerler.set("arama_yok", durum == "yok");
  degerler.set("arama_bos", durum == "bos");
  degerler.set("arama_hata", durum == "hata");
  degerler.set("arama_hata_mesaji", arama ? ic::arama_hata_mesaji(*arama) : std::string());
  return degerler;
}

}  // namespace

// One template text and what is made of it once: its parse (some
// milliseconds for its 64 KB) and the page without a search, which every
// GET / shows alike. Never changed once made, so it is shared without a
// lock.
struct sablon_onbellegi {
  sablon_onbellegi(std::string m, const std::string& sayfa_verisi) : metin(std::move(m)), cozumlenmis(metin) {
    if (!cozumlenmis.is_valid()) return;
    kainjow::mustache::mustache kopya = cozumlenmis;  // rendering changes the object
    bos_sayfa = kopya.render(sayfa_degerleri(std::nullopt, {}, sayfa_verisi));
    if (!kopya.is_valid()) isleme_hatasi = kopya.error_message();
  }
  const std::string metin;
  const kainjow::mustache::mustache cozumlenmis;
  std::string bos_sayfa;
  std::string isleme_hatasi;  // non-empty when the page without a search failed to render
};

sablon_deposu::sablon_deposu(std::filesystem::path klasor)
    : klasor_(std::move(klasor)), sayfa_verisi_(sayfa_verisi()) {}

sablon_deposu::~sablon_deposu() = default;

// The cache for the template text read now: the one kept when the text is
// the same, else a new one, which replaces it. The lock guards only the
// pointer: the text is compared, and a new one made, outside it.
std::shared_ptr<const sablon_onbellegi> sablon_deposu::onbellek(std::string metin) {
  std::shared_ptr<const sablon_onbellegi> mevcut;
  {
    std::lock_guard<std::mutex> k(kilit_);
    mevcut = son_;
  }
  if (mevcut && mevcut->metin == metin) return mevcut;
  auto yeni = std::make_shared<const sablon_onbellegi>(std::move(metin), sayfa_verisi_);
  std::lock_guard<std::mutex> k(kilit_);
  son_ = yeni;
  return yeni;
}

std::string sablon_deposu::sayfa(const std::optional<scraper::arama_sonucu>& arama,
                                 const std::vector<urun_zeka::urun_onerisi>& onerilen_urunler) {
  const auto sablon = onbellek(sablonu_oku(klasor_ / SAYFA_SABLONU));
  if (!sablon->cozumlenmis.is_valid()) {
    throw platform::hata("Sayfa şablonu bozuk: " + sablon->cozumlenmis.error_message());
  }
  if (!arama && onerilen_urunler.empty()) {
    if (!sablon->isleme_hatasi.empty())
      throw platform::hata("Sayfa şablonu işlenemedi: " + sablon->isleme_hatasi);
    return sablon->bos_sayfa;
  }
  kainjow::mustache::mustache kopya = sablon->cozumlenmis;
  std::string sayfa = kopya.render(sayfa_degerleri(arama, onerilen_urunler, sayfa_verisi_));
  if (!kopya.is_valid()) throw platform::hata("Sayfa şablonu işlenemedi: " + kopya.error_message());
  return sayfa;
}

bool cok_parcali_alan_fazla_buyuk_mu(const httplib::Request& istek) {
  for (const auto& [ad, parca] : istek.files) {
    if (parca.filename.empty() && parca.content.size() > FORM_SINIRI) return true;
  }
  return false;
}

bool arama_istegi_mi(const httplib::Request& istek) {
  if (istek.method != "POST" || cok_parcali_alan_fazla_buyuk_mu(istek)) return false;
  const form_alanlari alanlar = formu_oku(istek);
  return !alan(alanlar, "sektor").empty() && !alan(alanlar, "il_ilce").empty();
}

void sayfa_yaniti(const uygulama_ayarlari& ayarlar, sablon_deposu& sablon, const httplib::Request& istek,
                  httplib::Response& yanit, const std::function<bool()>& vazgecildi_mi) {
  std::optional<scraper::arama_sonucu> arama;
  std::vector<urun_zeka::urun_onerisi> onerilen_urunler;
  if (istek.method == "POST") {
    if (cok_parcali_alan_fazla_buyuk_mu(istek)) {
      yanit.status = 413;  // the error answer fills in the page
      return;
    }
    const form_alanlari alanlar = formu_oku(istek);
    const std::string sektor = alan(alanlar, "sektor");
    const std::string il_ilce = alan(alanlar, "il_ilce");
    if (!sektor.empty() && !il_ilce.empty()) {
      onerilen_urunler = ayarlar.urun_oner(sektor);
      // A failure that escapes the finder is a failed search too; the
      // records it may have gathered are not shown.
      arama.emplace();
      try {
        arama = ayarlar.vazgecilebilir_isletme_ara
                    ? ayarlar.vazgecilebilir_isletme_ara(sektor, il_ilce, vazgecildi_mi)
                    : ayarlar.isletme_ara(sektor, il_ilce);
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
  auto sayfa = std::make_shared<const std::string>(sablon.sayfa(arama, onerilen_urunler));
  yanit.set_content_provider(sayfa->size(), "text/html; charset=utf-8",
                             [sayfa](size_t konum, size_t uzunluk, httplib::DataSink& hedef) {
                               return hedef.write(sayfa->data() + konum, uzunluk);
                             });
}

}  // namespace app::ic

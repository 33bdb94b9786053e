#include "scraper/scraper.hpp"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "adres/adres.hpp"
#include "platform/hata.hpp"
#include "platform/konsol.hpp"
#include "platform/surec.hpp"
#include "scraper/scraper_ic.hpp"
#include "tarayici/tarayici.hpp"

namespace scraper {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

const char* const ILAN_SECICISI = "a[href*=\"/maps/place/\"]";
const char* const TELEFON_SECICISI = "button[data-item-id^=\"phone\"]";
const char* const ISIMSIZ = "İsimsiz";
const char* const ORTA_NOKTA = "·";  // U+00B7
const char* const TELEFON_ON_EKI = "Telefon:";

// Google's consent page has one form per answer, each posting to
// consent.google.com/save. The "reject all" one carries set_eom=true; where
// that mark is missing, a button labelled as such still tells it apart.
const char* const ONAY_RET_SECICISI =
    "form[action$=\"/save\"]:has(input[name=\"set_eom\"][value=\"true\"]) "
    ":is(button, input[type=\"submit\"]), "
    ":is(button, input[type=\"submit\"], input[type=\"button\"])[aria-label=\"Tümünü reddet\"], "
    "input:is([type=\"submit\"], [type=\"button\"])[value=\"Tümünü reddet\"]";
// Otherwise any answer will do: the first button of the first such form.
const char* const ONAY_ILK_SECICISI = "form[action$=\"/save\"] :is(button, input[type=\"submit\"])";

// The main panel of a place page; Maps names the place in its aria-label,
// and its heading says the same where the label is missing.
const char* const TEK_YER_ADI_IFADESI =
    "(() => { const p = document.querySelector('[role=\"main\"]');"
    " const e = p && p.getAttribute('aria-label'); if (e) return e;"
    " const h = document.querySelector('h1'); return h && h.textContent ? h.textContent : null; })()";

// A failure of the search whose kind the caller is told.
class arama_hatasi : public platform::hata {
 public:
  arama_hatasi(arama_durumu durum, const std::string& mesaj,
               platform::kaynak_yeri yer = platform::kaynak_yeri::current())
      : platform::hata(mesaj, yer), durum_(durum) {}
  arama_durumu durum() const noexcept { return durum_; }

 private:
  arama_durumu durum_;
};

std::string utf8(const std::filesystem::path& yol) {
  std::u8string s = yol.u8string();
  return std::string(s.begin(), s.end());
}

// Unicode White_Space, the no-break spaces included.
bool bosluk_mu(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the code point whose encoding is exactly `s`, or gives U+FFFD when
// `s` is no single well-formed sequence (which is then never white space).
char32_t kod_noktasi(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const size_t n = s.size();
  if (n == 1 && b(0) < 0x80) return b(0);
  size_t beklenen = b(0) >= 0xF0 ? 4 : b(0) >= 0xE0 ? 3 : b(0) >= 0xC0 ? 2 : 0;
  if (beklenen != n) return 0xFFFD;
  char32_t c = b(0) & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (b(i) & 0x3F);
  }
  static const char32_t EN_KUCUK[] = {0, 0, 0x80, 0x800, 0x10000};
  return c < EN_KUCUK[n] ? 0xFFFD : c;  // an overlong form is no code point
}

bool devam_bayti_mi(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Trims whole code points, never single bytes: the byte 0xA0 that ends the
// "à" of C3 A0 is no no-break space.
std::string kirp(std::string_view s) {
  while (!s.empty()) {
    size_t n = 1;
    while (n < s.size() && n < 4 && devam_bayti_mi(s[n])) ++n;
    if (!bosluk_mu(kod_noktasi(s.substr(0, n)))) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    size_t bas = s.size() - 1;
    while (bas > 0 && s.size() - bas < 4 && devam_bayti_mi(s[bas])) --bas;
    if (!bosluk_mu(kod_noktasi(s.substr(bas)))) break;
    s.remove_suffix(s.size() - bas);
  }
  return std::string(s);
}

// `s` cut after `en_cok` code points, the cut marked with "…"; a shorter
// one as it is.
std::string sinirla(std::string s, size_t en_cok) {
  size_t nokta = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (devam_bayti_mi(s[i])) continue;
    if (nokta++ == en_cok) return kirp(std::string_view(s).substr(0, i)) + "…";
  }
  return s;
}

void bildir(const tarama_ayarlari& ayarlar, tarama_asamasi asama) {
  if (ayarlar.asama_bildirimi) ayarlar.asama_bildirimi(asama);
}

// The end of a search that nobody waits for any more.
class vazgecildi : public std::exception {
 public:
  const char* what() const noexcept override { return "Arama bırakıldı: sonucunu bekleyen kalmadı."; }
};

void vazgecildiyse_bitir(const tarama_ayarlari& ayarlar) {
  if (ayarlar.vazgecildi_mi && ayarlar.vazgecildi_mi()) throw vazgecildi();
}

// A fixed pause of the search, cut short when the search is no longer
// wanted.
void bekle(const tarama_ayarlari& ayarlar, milliseconds sure) {
  if (!ayarlar.vazgecildi_mi) {
    std::this_thread::sleep_for(sure);
    return;
  }
  const steady_clock::time_point son = steady_clock::now() + sure;
  for (;;) {
    vazgecildiyse_bitir(ayarlar);
    const steady_clock::time_point simdi = steady_clock::now();
    if (simdi >= son) return;
    std::this_thread::sleep_for(std::min<steady_clock::duration>(son - simdi, VAZGECME_ARALIGI));
  }
}

// Answers the consent page once and waits, until `son` at the latest, for
// the page that the answer leads to (the one the search asked for) to load;
// gives that page's address.
std::string onayi_yanitla(tarayici::sayfa& sayfa, const std::string& on_ek, steady_clock::time_point son) {
  std::vector<tarayici::oge> dugmeler = sayfa.hepsini_bul(ONAY_RET_SECICISI);
  if (dugmeler.empty()) dugmeler = sayfa.hepsini_bul(ONAY_ILK_SECICISI);
  if (dugmeler.empty()) {
    throw arama_hatasi(arama_durumu::onay_gecilemedi,
                       "Google onay sayfasında yanıt düğmesi bulunamadı: " + sayfa.adres());
  }
  sayfa.tikla(dugmeler.front());
  const auto kalan = std::chrono::duration_cast<milliseconds>(son - steady_clock::now());
  try {
    sayfa.yuklenmeyi_bekle(std::max(kalan, milliseconds(0)));
  } catch (const tarayici::yukleme_zaman_asimi& h) {
    throw arama_hatasi(
        arama_durumu::zamaninda_yuklenmedi,
        std::string("Google onay sayfası yanıtlandı, ardından gelen sayfa zamanında yüklenmedi: ") +
            h.what());
  } catch (const platform::hata& h) {
    throw arama_hatasi(
        arama_durumu::ulasilamadi,
        std::string("Google onay sayfası yanıtlandı, ardından gelen sayfa yüklenemedi: ") + h.what());
  }
  // The answer was taken but led to another consent page: the results
  // would never come.
  std::string adres = sayfa.adres();
  if (ic::onay_sayfasi_mi(adres, on_ek))
    throw arama_hatasi(arama_durumu::onay_gecilemedi,
                       "Google onay sayfası yanıtlandı ama geçilemedi: " + adres);
  return adres;
}

// Loads the result page; a consent page in between is answered within what
// is left of the same time-out. Gives the address the page then shows.
std::string sonuc_sayfasini_ac(tarayici::sayfa& sayfa, const std::string& adres,
                               const tarama_ayarlari& ayarlar) {
  const steady_clock::time_point son = steady_clock::now() + ayarlar.gezinme_zaman_asimi;
  try {
    sayfa.git(adres, ayarlar.gezinme_zaman_asimi);
  } catch (const tarayici::yukleme_zaman_asimi& h) {
    throw arama_hatasi(arama_durumu::zamaninda_yuklenmedi, h.what());
  } catch (const platform::hata& h) {
    throw arama_hatasi(arama_durumu::ulasilamadi, h.what());
  }
  std::string yuklenen = sayfa.adres();
  if (!ic::onay_sayfasi_mi(yuklenen, ayarlar.onay_sunucusu_on_eki)) return yuklenen;
  return onayi_yanitla(sayfa, ayarlar.onay_sunucusu_on_eki, son);
}

// One listing element per distinct "href", first occurrence first.
std::vector<tarayici::oge> tekillestir(tarayici::sayfa& sayfa, const std::vector<tarayici::oge>& bulunan) {
  std::set<std::string> gorulen;
  std::vector<tarayici::oge> tekil;
  const std::vector<std::optional<std::string>> hrefler = sayfa.oznitelikler(bulunan, "href");
  for (size_t i = 0; i < bulunan.size(); ++i) {
    const std::optional<std::string>& href = hrefler[i];
    if (!href || href->find("/maps/place/") == std::string::npos) continue;
    if (gorulen.insert(*href).second) tekil.push_back(bulunan[i]);
  }
  return tekil;
}

// The telephone that the open listing shows; "-" when it shows none: no
// button, a hidden one, or one without a label.
std::string telefon(const tarayici::bakis& b) {
  if (!b.bulundu || !b.gorunur || !b.oznitelik) return "-";
  return ic::telefon_temizle(*b.oznitelik);
}

// Google's unusual-traffic page ends the search: answering its robot check
// is the rep's business, never the program's.
void engel_denetle(const std::string& adres, const tarama_ayarlari& ayarlar) {
  if (ic::engel_sayfasi_mi(adres, ayarlar.site_adresi)) {
    throw arama_hatasi(
        arama_durumu::engellendi,
        "Google olağandışı trafik sayfasını gösterdi (robot denetimi); arama durduruldu: " + adres);
  }
}

// Maps opens the place itself when the search matches one business: no
// list, the address under /maps/place/. That business is the search's
// one record, read as a listing is after its click.
void tek_yeri_oku(tarayici::sayfa& sayfa, std::vector<firma_kaydi>& sonuclar) {
  const nlohmann::json ad = nlohmann::json::parse(sayfa.degerlendir(TEK_YER_ADI_IFADESI));
  const std::string isim =
      ic::isim_temizle(ad.is_string() ? std::optional<std::string>(ad.get<std::string>()) : std::nullopt);
  const tarayici::bakis acik = sayfa.ilkine_bak(TELEFON_SECICISI, "aria-label");
  sonuclar.push_back(firma_kaydi{isim, "-", telefon(acik), "-", "Potansiyel", acik.adres});
  platform::satir_yaz("DEBUG: Arama doğrudan tek bir işletmenin sayfasına gitti.");
  platform::satir_yaz("Başarıyla Çekildi: " + platform::konsol_guvenli(isim));
}

// A listing in two exchanges with the page: the click, on the point made
// ready with its name in the look before (the previous listing's, or one
// of its own for the first); and after the pause one look at the telephone,
// the address and the next listing's name and point.
void ilani_oku(tarayici::sayfa& sayfa, const tarayici::oge& ilan, const tarayici::oge* sonraki,
               std::optional<tarayici::tiklama>& hazir, const tarama_ayarlari& ayarlar,
               std::vector<firma_kaydi>& sonuclar) {
  const tarayici::tiklama tik =
      hazir ? *std::exchange(hazir, std::nullopt) : sayfa.tiklamaya_hazirla(ilan, "aria-label");
  std::string isim = ic::isim_temizle(tik.oznitelik);
  sayfa.hazirlanani_tikla(tik);
  bekle(ayarlar, ayarlar.tiklama_beklemesi);
  // The address after the click is the listing's own map page.
  const tarayici::bakis acilan =
      sonraki ? sayfa.ilkine_bak(TELEFON_SECICISI, "aria-label", *sonraki, "aria-label")
              : sayfa.ilkine_bak(TELEFON_SECICISI, "aria-label");
  // A listing whose click took the page off the site has nothing of the
  // site to record: what that page shows (its telephone too) is another
  // host's word.
  if (!ic::sitenin_sayfasi_mi(acilan.adres, ayarlar.site_adresi)) {
    platform::satir_yaz("DEBUG: İlan sitenin dışına bir sayfaya gitti, kaydedilmedi: " +
                        platform::konsol_guvenli(acilan.adres));
    return;
  }
  hazir = acilan.sonraki;
  firma_kaydi kayit{isim, "-", telefon(acilan), "-", "Potansiyel", acilan.adres};
  sonuclar.push_back(std::move(kayit));
  platform::satir_yaz("Başarıyla Çekildi: " + platform::konsol_guvenli(isim));
}

// The search itself, from finding and launching Chromium to closing it:
// any failure here, a launch that fails included, fails the whole search.
std::vector<firma_kaydi> tara(tarayici::surucu& surucu, const std::string& sorgu,
                              const std::string& arama_linki, const tarama_ayarlari& ayarlar) {
  const std::filesystem::path yol =
      ayarlar.tarayici_yolu.empty() ? tarayici_bul(platform::kaynak_klasoru()) : ayarlar.tarayici_yolu;
  platform::satir_yaz("DEBUG: Tarayıcı aranıyor: " + utf8(yol));
  std::error_code ec;
  if (!std::filesystem::exists(yol, ec)) {
    platform::satir_yaz("HATA: Tarayıcı yok! Aranan yer: " + utf8(yol));
    throw arama_hatasi(arama_durumu::tarayici_yok, "Tarayıcı dosyaları paket içinde bulunamadı!");
  }
  platform::satir_yaz("DEBUG: TARAYICI BULUNDU! Bot başlatılıyor...");
  vazgecildiyse_bitir(ayarlar);
  surucu.baslat(yol);
  tarayici::sayfa sayfa = surucu.yeni_sayfa();
  bildir(ayarlar, tarama_asamasi::tarayici_acildi);

  platform::satir_yaz("Bot: " + platform::konsol_guvenli(sorgu) + " için tarama başlatıldı...");
  engel_denetle(sonuc_sayfasini_ac(sayfa, arama_linki, ayarlar), ayarlar);
  bildir(ayarlar, tarama_asamasi::sayfa_yuklendi);
  // Maps fills its result list by script after the load event; only a
  // fixed pause lets it appear.
  bekle(ayarlar, ayarlar.ilk_bekleme);

  std::vector<tarayici::oge> bulunan = sayfa.hepsini_bul(ILAN_SECICISI);
  // Where the page was when its links were taken: the block page can also
  // come by script after the load, and a search for one business moves to
  // that business's own page.
  const std::string adres = sayfa.adres();
  engel_denetle(adres, ayarlar);
  platform::satir_yaz("DEBUG: " + std::to_string(bulunan.size()) + " işletme tespit edildi.");
  std::vector<tarayici::oge> ilanlar = tekillestir(sayfa, bulunan);
  if (ilanlar.size() > EN_COK_ILAN) ilanlar.resize(EN_COK_ILAN);

  std::vector<firma_kaydi> sonuclar;
  if (bulunan.empty() && ic::tek_yer_adresi_mi(adres, ayarlar.site_adresi)) tek_yeri_oku(sayfa, sonuclar);
  std::optional<tarayici::tiklama> hazir;  // the next listing's click, made ready
  for (size_t i = 0; i < ilanlar.size(); ++i) {
    vazgecildiyse_bitir(ayarlar);
    try {
      // A page that keeps its scripts busy or its dialogs coming would
      // otherwise hold each step for the driver's whole command time.
      tarayici::sure_siniri sinir(sayfa, steady_clock::now() + ayarlar.tiklama_beklemesi + ayarlar.ilan_payi);
      ilani_oku(sayfa, ilanlar[i], i + 1 < ilanlar.size() ? &ilanlar[i + 1] : nullptr, hazir, ayarlar,
                sonuclar);
    } catch (const vazgecildi&) {
      throw;
    } catch (const std::exception&) {
      // A listing that cannot be read or opened is left out without a word.
    }
    bildir(ayarlar, tarama_asamasi::ilan_bitti);
    // A page that no longer answers would fail every listing after it.
    if (!sayfa.yanit_veriyor_mu()) break;
  }
  // The records made are the rep's, whatever the end of the browser does:
  // a failed close is told, and the records still go back.
  try {
    surucu.kapat();
  } catch (const std::exception& e) {
    platform::satir_yaz("KRİTİK HATA: " + platform::konsol_guvenli(e.what()));
  }
  return sonuclar;
}

}  // namespace

std::vector<firma_kaydi> google_maps_bot(const std::string& sektor, const std::string& lokasyon) {
  return isletme_ara(sektor, lokasyon).kayitlar;
}

std::vector<firma_kaydi> google_maps_bot(const std::string& sektor, const std::string& lokasyon,
                                         const tarama_ayarlari& ayarlar) {
  return isletme_ara(sektor, lokasyon, ayarlar).kayitlar;
}

arama_sonucu isletme_ara(const std::string& sektor, const std::string& lokasyon,
                         const tarama_ayarlari& ayarlar) {
  const std::string sorgu = lokasyon + " " + sektor;
  const std::string arama_linki = arama_adresi(sektor, lokasyon, ayarlar.site_adresi);
  // What earlier runs of the program could not remove (one ended by its
  // close control or a signal mid-search) goes before it can pile up.
  artiklari_temizle();
  // A failed launch is part of the search and caught below. Only stopping
  // the driver can make the call throw: a profile directory that cannot be
  // removed, which the caller reports; Chromium is ended all the same.
  tarayici::surucu surucu;
  if (const std::filesystem::path iz = platform::ortam_yolu(IZ_DEGISKENI); !iz.empty()) {
    surucu.izle(iz, "Arama: " + platform::konsol_guvenli(sorgu) + " " + arama_linki);
  }
  arama_sonucu sonuc;
  try {
    sonuc = biten_arama(tara(surucu, sorgu, arama_linki, ayarlar));
  } catch (const vazgecildi& v) {
    // Nobody is told: nobody waits. The browser goes below as after any end.
    sonuc.durum = arama_durumu::diger;
    sonuc.ayrinti = v.what();
    platform::satir_yaz("Bot: " + sonuc.ayrinti);
  } catch (const std::exception& e) {
    const arama_hatasi* tur = dynamic_cast<const arama_hatasi*>(&e);
    sonuc.durum = tur != nullptr ? tur->durum() : arama_durumu::diger;
    sonuc.ayrinti = platform::konsol_guvenli(e.what());
    platform::satir_yaz("KRİTİK HATA: " + sonuc.ayrinti);
  }
  surucu.durdur();
  return sonuc;
}

void artiklari_temizle() { tarayici::artiklari_temizle(); }

arama_sonucu biten_arama(std::vector<firma_kaydi> kayitlar) {
  const arama_durumu durum = kayitlar.empty() ? arama_durumu::bulunamadi : arama_durumu::bulundu;
  return {std::move(kayitlar), durum, ""};
}

std::string arama_adresi(const std::string& sektor, const std::string& lokasyon,
                         const std::string& site_adresi) {
  static const char ONALTILIK[] = "0123456789ABCDEF";
  const std::string sorgu = lokasyon + " " + sektor;
  std::string kodlu;
  for (unsigned char c : sorgu) {
    bool ayrilmamis = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '.' || c == '-' || c == '~';
    if (ayrilmamis) {
      kodlu.push_back(static_cast<char>(c));
    } else {
      // "/" too: a bare one would cut "Kadıköy/İstanbul" out of the search
      // path, and "../" would walk the site's paths.
      kodlu.push_back('%');
      kodlu.push_back(ONALTILIK[c >> 4]);
      kodlu.push_back(ONALTILIK[c & 0x0F]);
    }
  }
  return site_adresi + "/maps/search/" + kodlu + "?hl=tr";
}

namespace ic {

std::string isim_temizle(const std::optional<std::string>& etiket) {
  if (!etiket || etiket->empty()) return ISIMSIZ;
  // Maps follows the name with "· rating · category"; a label of blanks
  // or one that starts with the dot names nobody, and stays empty.
  return sinirla(kirp(std::string_view(*etiket).substr(0, etiket->find(ORTA_NOKTA))), EN_UZUN_ISIM);
}

std::string telefon_temizle(const std::string& etiket) {
  const std::string_view on_ek = TELEFON_ON_EKI;
  std::string sonuc;
  size_t i = 0;
  for (size_t j; (j = etiket.find(on_ek, i)) != std::string::npos; i = j + on_ek.size()) {
    sonuc.append(etiket, i, j - i);
  }
  sonuc.append(etiket, i);
  return sinirla(kirp(sonuc), EN_UZUN_TELEFON);
}

bool onay_sayfasi_mi(std::string_view adres, std::string_view on_ek) {
  return !on_ek.empty() && adres::sunucu_adi(adres).starts_with(on_ek);
}

std::string_view adres_yolu(std::string_view adres) {
  const size_t ayrac = adres.find("://");
  if (ayrac == std::string_view::npos) return {};
  std::string_view kalan = adres.substr(ayrac + 3);
  kalan = kalan.substr(0, kalan.find_first_of("?#"));
  const size_t bolu = kalan.find('/');
  return bolu == std::string_view::npos ? std::string_view() : kalan.substr(bolu);
}

bool sitenin_sayfasi_mi(std::string_view adres, std::string_view site_adresi) {
  const std::string_view sunucu = adres::sunucu_adi(adres);
  if (sunucu.empty()) return false;
  return adres::google_sunucusu_mu(sunucu) ||
         adres::ascii_kucuk_harfle(sunucu) == adres::ascii_kucuk_harfle(adres::sunucu_adi(site_adresi));
}

bool engel_sayfasi_mi(std::string_view adres, std::string_view site_adresi) {
  return adres_yolu(adres).starts_with("/sorry/") && sitenin_sayfasi_mi(adres, site_adresi);
}

bool tek_yer_adresi_mi(std::string_view adres, std::string_view site_adresi) {
  return adres_yolu(adres).find("/maps/place/") != std::string_view::npos &&
         sitenin_sayfasi_mi(adres, site_adresi);
}

}  // namespace ic

}  // namespace scraper

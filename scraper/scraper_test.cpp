#include "scraper/scraper.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <regex>
#include <thread>

#include "platform/surec.hpp"
#include "scraper/scraper_ic.hpp"
#include "tarayici/tarayici.hpp"
#include "test_destek/chromium.hpp"
#include "test_destek/deneme_sitesi.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/kapali_port.hpp"
#include "test_destek/konsol_yakalayici.hpp"
#include "test_destek/surec_gozcusu.hpp"

namespace scraper {

// Beside the enum, where GoogleTest looks for it.
void PrintTo(tarama_asamasi a, std::ostream* os) { *os << "asama " << static_cast<int>(a); }
void PrintTo(arama_durumu d, std::ostream* os) { *os << "durum " << static_cast<int>(d); }

namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

const fs::path CHROMIUM = test_destek::chromium_yolu();

std::vector<std::string> alanlar(const firma_kaydi& k) {
  return {k.firma_adi, k.puan, k.telefon, k.mail, k.durum, k.link};
}

std::vector<std::vector<std::string>> alanlar(const std::vector<firma_kaydi>& kayitlar) {
  std::vector<std::vector<std::string>> sonuc;
  sonuc.reserve(kayitlar.size());
  for (const firma_kaydi& k : kayitlar) sonuc.push_back(alanlar(k));
  return sonuc;
}

// The column table reads every field once, in the order of the record, and
// names each by its own name: the page and the lead book find the fields by
// these names.
TEST(scraper_sutunlar, her_alani_bir_kez_kaydin_sirasiyla_kendi_adiyla_okur) {
  const firma_kaydi k{"ad", "puan", "tel", "posta", "durum", "bag"};
  std::vector<std::string> degerler, adlar;
  for (const firma_sutunu& s : FIRMA_SUTUNLARI) {
    degerler.push_back(k.*s.deger);
    adlar.push_back(s.alan);
    EXPECT_NE(std::string(s.tablo_basligi), "");
    EXPECT_NE(std::string(s.dosya_basligi), "");
  }
  EXPECT_EQ(degerler, alanlar(k));
  EXPECT_EQ(adlar, (std::vector<std::string>{"firma_adi", "puan", "telefon", "mail", "durum", "link"}));
}

// ---------------------------------------------------------------------------
// The search address and the cleaning of what the page shows.

TEST(scraper_arama_adresi, yalniz_ayrilmamis_baytlar_oldugu_gibi_kalir) {
  struct durum {
    const char* sektor;
    const char* lokasyon;
    const char* kodlu;
  };
  const durum durumlar[] = {
      {"kuaför", "Kadıköy", "Kad%C4%B1k%C3%B6y%20kuaf%C3%B6r"},
      {"kebap", "Kadıköy/İstanbul", "Kad%C4%B1k%C3%B6y%2F%C4%B0stanbul%20kebap"},
      {"../../x", "..", "..%20..%2F..%2Fx"},
      {"a_b.c-d~e", "AZaz09", "AZaz09%20a_b.c-d~e"},
      {"?&#=+%", "x", "x%20%3F%26%23%3D%2B%25"},
      {"\t\n", "😀", "%F0%9F%98%80%20%09%0A"},
      {"", "", "%20"},
  };
  for (const durum& d : durumlar) {
    EXPECT_EQ(arama_adresi(d.sektor, d.lokasyon),
              std::string("https://www.google.com/maps/search/") + d.kodlu + "?hl=tr")
        << d.lokasyon << " " << d.sektor;
  }
  EXPECT_EQ(arama_adresi("eczane", "Ankara", "http://127.0.0.1:8080/onay-ret"),
            "http://127.0.0.1:8080/onay-ret/maps/search/Ankara%20eczane?hl=tr");
}

TEST(scraper_temizleme, isim_orta_noktadan_oncesi_kod_noktasiyla_kirpilir) {
  struct durum {
    std::optional<std::string> etiket;
    const char* isim;
  };
  const durum durumlar[] = {
      {std::nullopt, "İsimsiz"},
      {"", "İsimsiz"},
      {"Kuaför Ali · 4,8 ★ · Kadıköy", "Kuaför Ali"},
      {"Ali·Veli·Usta", "Ali"},
      {"  Ali  Usta  ", "Ali  Usta"},
      {"\u00A0Berber\u202F", "Berber"},
      {"\t\n\v\f\r\u0085Ad\u1680\u2000\u200A\u2028\u2029\u205F\u3000", "Ad"},
      // U+200B and U+FEFF are no white space.
      {"\u200BAd\uFEFF", "\u200BAd\uFEFF"},
      // "à" ends in the byte A0, which alone is no no-break space.
      {"Pastane à\u00A0· 4,1", "Pastane à"},
      {"Voilà", "Voilà"},
      {"   ", ""},
      {"\u3000\u2003", ""},
      {"· 4,2 ★", ""},
      {"·", ""},
      {"<script>alert(\"x\")</script> & 'Tost' · 3,9", "<script>alert(\"x\")</script> & 'Tost'"},
  };
  for (const durum& d : durumlar) {
    EXPECT_EQ(ic::isim_temizle(d.etiket), d.isim) << d.etiket.value_or("(yok)");
  }
}

// A label longer than any business's name is cut at a whole character,
// counted in characters, not bytes.
TEST(scraper_temizleme, asiri_uzun_isim_ve_telefon_karakter_sinirinda_kesilir) {
  auto tekrar = [](const std::string& parca, size_t kac) {
    std::string s;
    for (size_t i = 0; i < kac; ++i) s += parca;
    return s;
  };
  EXPECT_EQ(ic::isim_temizle(tekrar("Ş", ic::EN_UZUN_ISIM)), tekrar("Ş", ic::EN_UZUN_ISIM));
  EXPECT_EQ(ic::isim_temizle(tekrar("Ş", 1 << 19) + " · 4,5"), tekrar("Ş", ic::EN_UZUN_ISIM) + "…");
  EXPECT_EQ(ic::isim_temizle(tekrar("a", ic::EN_UZUN_ISIM - 1) + "  b"),
            tekrar("a", ic::EN_UZUN_ISIM - 1) + "…");  // no blank before the mark
  EXPECT_EQ(ic::telefon_temizle("Telefon: " + tekrar("5", ic::EN_UZUN_TELEFON)),
            tekrar("5", ic::EN_UZUN_TELEFON));
  EXPECT_EQ(ic::telefon_temizle("Telefon: " + tekrar("5", 100000)), tekrar("5", ic::EN_UZUN_TELEFON) + "…");
}

TEST(scraper_temizleme, telefon_her_on_eki_silinir_ve_kirpilir) {
  struct durum {
    const char* etiket;
    const char* telefon;
  };
  const durum durumlar[] = {
      {"Telefon: 0216 555 01 01", "0216 555 01 01"},
      {"Telefon:0212", "0212"},
      {"Telefon:", ""},
      {"", ""},
      {"Telefon: 0312 Telefon:111 22 33 Telefon:", "0312 111 22 33"},
      {"\u00A0Telefon:\u202F0212 444\u00A0", "0212 444"},
      {"Telefon: +90 (212) 444-22-33", "+90 (212) 444-22-33"},
      {"0212 444 22 33", "0212 444 22 33"},
      {"telefon: 0212", "telefon: 0212"},
  };
  for (const durum& d : durumlar) EXPECT_EQ(ic::telefon_temizle(d.etiket), d.telefon) << d.etiket;
}

TEST(scraper_onay_sayfasi, yalniz_sunucunun_basina_bakilir) {
  struct durum {
    const char* adres;
    const char* on_ek;
    bool onay;
  };
  const durum durumlar[] = {
      {"https://consent.google.com/ml?continue=https://www.google.com/maps", ONAY_SUNUCUSU_ON_EKI, true},
      {"https://consent.google.com.tr/ml", ONAY_SUNUCUSU_ON_EKI, true},
      {"https://kisi@consent.google.de:443/save", ONAY_SUNUCUSU_ON_EKI, true},
      {"https://www.google.com/maps/search/a?hl=tr", ONAY_SUNUCUSU_ON_EKI, false},
      {"https://www.google.com/maps?q=consent.google.com", ONAY_SUNUCUSU_ON_EKI, false},
      {"https://notconsent.google.com/", ONAY_SUNUCUSU_ON_EKI, false},
      {"about:blank", ONAY_SUNUCUSU_ON_EKI, false},
      {"http://consent.localhost:8080/ml", "consent.localhost", true},
      {"http://127.0.0.1:8080/ml", "consent.localhost", false},
      {"https://consent.google.com/ml", "", false},
  };
  for (const durum& d : durumlar) EXPECT_EQ(ic::onay_sayfasi_mi(d.adres, d.on_ek), d.onay) << d.adres;
}

TEST(scraper_google_sayfalari, engel_ve_tek_yer_adresten_taninir) {
  const char* const SITE = "http://127.0.0.1:8080";
  struct durum {
    const char* adres;
    bool engel, tek_yer;
  };
  const durum durumlar[] = {
      {"https://www.google.com/sorry/index?continue=https://www.google.com/maps/search/a", true, false},
      {"https://ipv6.google.com/sorry/index", true, false},
      {"https://mail.google.com/sorry/index", false, false},
      {"https://WWW.Google.COM.TR/sorry/index", true, false},
      {"https://ipv4.google.co.uk/sorry/image?id=1", true, false},
      {"https://google.de/sorry/", true, false},
      {"http://127.0.0.1:8080/sorry/index?continue=x", true, false},
      {"https://www.google.com/maps/search/sorry/?hl=tr", false, false},
      {"https://www.google.com/sorry", false, false},
      {"https://www.google.com/maps?q=/sorry/", false, false},
      {"https://google.example.com/sorry/index", false, false},
      {"https://notgoogle.com/sorry/index", false, false},
      {"http://127.0.0.2:8080/sorry/index", false, false},
      {"https://www.google.com/maps/place/Kuafor+Ali/@40.99,29.02,17z?entry=ttu", false, true},
      {"https://maps.google.com.tr/maps/place/Kuafor+Ali", false, true},
      {"http://127.0.0.1:8080/maps/place/Kuafor+Ali", false, true},
      // A place path on any other host is no place of the site's.
      {"https://evil.example/maps/place/Kuafor+Ali/@40.99,29.02,17z", false, false},
      {"http://localhost:8080/maps/place/Kuafor+Ali", false, false},
      {"https://sites.google.com/maps/place/Kuafor+Ali", false, false},
      {"https://www.google.com/maps/search/a?q=/maps/place/", false, false},
      {"https://www.google.com/maps/search/Kuafor+Ali?hl=tr", false, false},
      {"about:blank", false, false},
  };
  for (const durum& d : durumlar) {
    EXPECT_EQ(ic::engel_sayfasi_mi(d.adres, SITE), d.engel) << d.adres;
    EXPECT_EQ(ic::tek_yer_adresi_mi(d.adres, SITE), d.tek_yer) << d.adres;
  }
}

// ---------------------------------------------------------------------------
// Where the browser is looked for.

// Sets PATH for the life of the object.
class path_degiskeni {
 public:
  explicit path_degiskeni(const std::string& deger) {
    if (const char* eski = std::getenv("PATH")) eski_ = eski;
    ::setenv("PATH", deger.c_str(), 1);
  }
  ~path_degiskeni() {
    if (eski_) {
      ::setenv("PATH", eski_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

 private:
  std::optional<std::string> eski_;
};

void dosya_yap(const fs::path& yol, fs::perms izinler) {
  fs::create_directories(yol.parent_path());
  std::ofstream(yol) << "#!/bin/sh\n";
  fs::permissions(yol, izinler);
}

constexpr fs::perms CALISTIRILABILIR = fs::perms::owner_all | fs::perms::group_read;
constexpr fs::perms CALISTIRILAMAZ = fs::perms::owner_read | fs::perms::owner_write;

TEST(scraper_tarayici_bul, paket_once_sonra_path_sirasiyla_sonunda_paket_yolu) {
  test_destek::gecici_klasor k("scraper_test.");
  const fs::path kaynak = k.yol() / "kaynak";
  const fs::path paket = kaynak / "chrome-linux64" / "chrome";
  const fs::path bir = k.yol() / "bir", iki = k.yol() / "iki";
  fs::create_directories(kaynak);
  dosya_yap(bir / "chromium", CALISTIRILAMAZ);
  dosya_yap(bir / "google-chrome", CALISTIRILABILIR);
  dosya_yap(iki / "chromium-browser", CALISTIRILABILIR);

  {
    // chromium is not executable; chromium-browser comes before
    // google-chrome whatever the order of the directories.
    path_degiskeni p(bir.string() + "::" + iki.string());
    EXPECT_EQ(tarayici_bul(kaynak), iki / "chromium-browser");
    dosya_yap(paket, CALISTIRILABILIR);
    EXPECT_EQ(tarayici_bul(kaynak), paket);
    fs::remove(paket);
  }
  {
    path_degiskeni p((k.yol() / "bos").string());
    EXPECT_EQ(tarayici_bul(kaynak), paket);
  }
  {
    // A relative PATH entry still gives a full path.
    const fs::path eski = fs::current_path();
    fs::current_path(k.yol());
    path_degiskeni p("iki");
    EXPECT_EQ(tarayici_bul(kaynak), iki / "chromium-browser");
    fs::current_path(eski);
  }
}

// ---------------------------------------------------------------------------
// Searches in a real Chromium against the stand-in site.

struct arama_ciktisi {
  std::vector<firma_kaydi> kayitlar;
  arama_durumu durum;
  std::string ayrinti;
  std::vector<std::string> satirlar;
};

arama_ciktisi ara(const std::string& sektor, const std::string& lokasyon, const tarama_ayarlari& ayarlar) {
  test_destek::konsol_yakalayici yakalayici;
  arama_sonucu sonuc = isletme_ara(sektor, lokasyon, ayarlar);
  return {std::move(sonuc.kayitlar), sonuc.durum, std::move(sonuc.ayrinti), yakalayici.satirlar()};
}

class scraper_tarama : public ::testing::Test {
 protected:
  // The search has returned: Chromium must be gone and reaped already.
  void TearDown() override { EXPECT_EQ(gozcu_.kalintilar(), std::vector<std::string>{}); }

  tarama_ayarlari kisa_ayarlar() const {
    tarama_ayarlari a;
    a.site_adresi = site_.adres();
    a.tarayici_yolu = CHROMIUM;
    a.ilk_bekleme = milliseconds(1500);
    a.tiklama_beklemesi = milliseconds(500);
    a.gezinme_zaman_asimi = milliseconds(20000);
    a.onay_sunucusu_on_eki = "consent.localhost";
    return a;
  }

  std::vector<std::string> yer_satirlari(const std::string& sorgu) const {
    return {"DEBUG: Tarayıcı aranıyor: " + CHROMIUM.string(), "DEBUG: TARAYICI BULUNDU! Bot başlatılıyor...",
            "Bot: " + sorgu + " için tarama başlatıldı..."};
  }

  std::vector<std::string> kayit(const std::string& isim, const std::string& telefon,
                                 const std::string& yol) const {
    return {isim, "-", telefon, "-", "Potansiyel", site_.adres() + yol + "?entry=ttu"};
  }

  // Made first and checked last, so that it sees every process of the test.
  test_destek::surec_gozcusu gozcu_;
  test_destek::deneme_sitesi site_;
};

TEST_F(scraper_tarama, sonuc_sayfasi_alan_alan_okunur) {
  arama_ciktisi s = ara("kuaför", "liste", kisa_ayarlar());

  const std::vector<std::vector<std::string>> beklenen = {
      kayit("Kuaför Ali", "0216 555 01 01", "/maps/place/Kuafor+Ali/@40.99,29.02,17z"),
      kayit("Berber Mehmet", "0212 444 22 33", "/maps/place/Berber+Mehmet/@41.00,29.03,17z"),
      kayit("İsimsiz", "0232 111 11 11", "/maps/place/Etiketsiz/@41.01,29.04,17z"),
      kayit("İsimsiz", "-", "/maps/place/Bos+Etiket/@41.02,29.05,17z"),
      kayit("", "0312 000 00 06", "/maps/place/Bosluklar/@41.03,29.06,17z"),
      kayit("", "-", "/maps/place/Nokta/@41.04,29.07,17z"),
      kayit("<script>alert(\"x\")</script> Büfe & 'Tost'", "0312 111 22 33",
            "/maps/place/Betik/@41.05,29.08,17z"),
      kayit("Pastane à", "", "/maps/place/Pastane/@41.06,29.09,17z"),
      // The hidden and the covered listing cannot be clicked: no record.
      kayit("Tuhafiye Nur", "-", "/maps/place/Tuhafiye+Nur/@41.09,29.12,17z"),
      kayit("Dükkan 13", "0212 000 00 13", "/maps/place/Dukkan+13/@41.0,29.0,17z"),
      kayit("Dükkan 14", "0212 000 00 14", "/maps/place/Dukkan+14/@41.0,29.0,17z"),
      kayit("Dükkan 15", "0212 000 00 15", "/maps/place/Dukkan+15/@41.0,29.0,17z"),
      kayit("Dükkan 16", "0212 000 00 16", "/maps/place/Dukkan+16/@41.0,29.0,17z"),
      // Dükkan 17 to 19 lie beyond the first 15 distinct links.
  };
  EXPECT_EQ(alanlar(s.kayitlar), beklenen);
  EXPECT_EQ(s.durum, arama_durumu::bulundu);
  EXPECT_EQ(s.ayrinti, "");

  // Every link counts, duplicates included; the directions link is none.
  std::vector<std::string> satirlar = yer_satirlari("liste kuaför");
  satirlar.emplace_back("DEBUG: 20 işletme tespit edildi.");
  for (const auto& k : beklenen) satirlar.push_back("Başarıyla Çekildi: " + k[0]);
  EXPECT_EQ(s.satirlar, satirlar);

  const std::vector<std::string> istekler = site_.istekler();
  EXPECT_EQ(std::count(istekler.begin(), istekler.end(), "GET /maps/search/liste%20kuaf%C3%B6r?hl=tr"), 1);
}

TEST_F(scraper_tarama, ilk_bekleme_olmadan_sonradan_gelen_ilanlar_gorulmez) {
  tarama_ayarlari a = kisa_ayarlar();
  a.ilk_bekleme = milliseconds(0);
  arama_ciktisi s = ara("kuaför", "liste", a);

  EXPECT_EQ(s.kayitlar.size(), 0u);
  EXPECT_EQ(s.durum, arama_durumu::bulunamadi);
  std::vector<std::string> satirlar = yer_satirlari("liste kuaför");
  satirlar.emplace_back("DEBUG: 0 işletme tespit edildi.");
  EXPECT_EQ(s.satirlar, satirlar);
}

TEST_F(scraper_tarama, yerlesik_beklemelerle_yavas_sayfa_tam_okunur) {
  // The listings come 2.5 s after the load and the details 1 s after a
  // click: only the built-in 4 s and 2 s pauses find them. The browser is
  // found where the program finds it.
  tarama_ayarlari a;
  a.site_adresi = site_.adres();
  arama_ciktisi s = ara("eczane", "kisa", a);

  EXPECT_EQ(alanlar(s.kayitlar),
            (std::vector<std::vector<std::string>>{
                kayit("İşletme 01", "0216 000 00 01", "/maps/place/Isletme+01/@41.0,29.0,17z"),
                kayit("İşletme 02", "0216 000 00 02", "/maps/place/Isletme+02/@41.0,29.0,17z"),
                kayit("İşletme 03", "0216 000 00 03", "/maps/place/Isletme+03/@41.0,29.0,17z"),
            }));
  ASSERT_FALSE(s.satirlar.empty());
  EXPECT_EQ(s.satirlar[0], "DEBUG: Tarayıcı aranıyor: " + tarayici_bul(platform::kaynak_klasoru()).string());
  EXPECT_EQ(s.satirlar.back(), "Başarıyla Çekildi: İşletme 03");
}

TEST_F(scraper_tarama, arama_basarisiz_olursa_kritik_hata_ve_bos_liste) {
  test_destek::kapali_port kapali;
  test_destek::gecici_klasor bos_path("scraper_test.");
  const std::string paket_yolu = (platform::kaynak_klasoru() / "chrome-linux64" / "chrome").string();
  struct durum {
    const char* ad;
    std::function<void(tarama_ayarlari&)> ayarla;
    std::optional<std::string> path;    // PATH during the search
    std::vector<std::string> satirlar;  // all lines but the last
    std::string hata;                   // what the last line contains
    arama_durumu durum;
  };
  const durum durumlar[] = {
      {"yürütülebilir yok",
       [](tarama_ayarlari& a) { a.tarayici_yolu = "/yok/chrome"; },
       std::nullopt,
       {"DEBUG: Tarayıcı aranıyor: /yok/chrome", "HATA: Tarayıcı yok! Aranan yer: /yok/chrome"},
       "KRİTİK HATA: Tarayıcı dosyaları paket içinde bulunamadı!",
       arama_durumu::tarayici_yok},
      {"kurulu tarayıcı yok",
       [](tarama_ayarlari& a) { a.tarayici_yolu.clear(); },
       bos_path.yol().string(),
       {"DEBUG: Tarayıcı aranıyor: " + paket_yolu, "HATA: Tarayıcı yok! Aranan yer: " + paket_yolu},
       "KRİTİK HATA: Tarayıcı dosyaları paket içinde bulunamadı!",
       arama_durumu::tarayici_yok},
      {"yükleme bitmiyor",
       [this](tarama_ayarlari& a) {
         a.site_adresi = site_.adres() + "/asili";
         a.gezinme_zaman_asimi = milliseconds(1500);
       },
       std::nullopt, yer_satirlari("liste kuaför"), "zaman aşımı", arama_durumu::zamaninda_yuklenmedi},
      {"bağlantı reddedildi",
       [&](tarama_ayarlari& a) { a.site_adresi = "http://127.0.0.1:" + std::to_string(kapali.port()); },
       std::nullopt, yer_satirlari("liste kuaför"), "ERR_CONNECTION_REFUSED", arama_durumu::ulasilamadi},
      // No network, or a name that no DNS knows: Chromium's net:: error.
      {"adı çözülemeyen sunucu", [](tarama_ayarlari& a) { a.site_adresi = "http://dorvek-yok.invalid"; },
       std::nullopt, yer_satirlari("liste kuaför"), "Sayfa açılamadı: http://dorvek-yok.invalid/maps/search/",
       arama_durumu::ulasilamadi},
      {"tarayıcı başlatılamıyor",
       [](tarama_ayarlari& a) { a.tarayici_yolu = "/dev/null"; },
       std::nullopt,
       {"DEBUG: Tarayıcı aranıyor: /dev/null", "DEBUG: TARAYICI BULUNDU! Bot başlatılıyor..."},
       "KRİTİK HATA: ",
       arama_durumu::diger},
      {"onay yanıtı yine onay sayfasına götürüyor",
       [this](tarama_ayarlari& a) { a.site_adresi = site_.adres() + "/onay-dongu"; }, std::nullopt,
       yer_satirlari("liste kuaför"),
       "Google onay sayfası yanıtlandı ama geçilemedi: http://consent.localhost:",
       arama_durumu::onay_gecilemedi},
      {"onaydan sonraki sayfanın yüklemesi bitmiyor",
       [this](tarama_ayarlari& a) {
         a.site_adresi = site_.adres() + "/onay-asili";
         a.gezinme_zaman_asimi = milliseconds(1500);
       },
       std::nullopt, yer_satirlari("liste kuaför"),
       "ardından gelen sayfa zamanında yüklenmedi: ", arama_durumu::zamaninda_yuklenmedi},
  };
  for (const durum& d : durumlar) {
    SCOPED_TRACE(d.ad);
    tarama_ayarlari a = kisa_ayarlar();
    d.ayarla(a);
    std::optional<path_degiskeni> p;
    if (d.path) p.emplace(*d.path);
    arama_ciktisi s = ara("kuaför", "liste", a);
    // A Chromium that crashes at start on a loaded machine (its crash
    // reporter's lines in the message) is not the failure this case is
    // about: the search is run once more, as test_destek::chromium_baslat
    // does for the tests that drive a page.
    if (d.durum != arama_durumu::diger && s.ayrinti.find("Tarayıcı başlatılamadı") != std::string::npos) {
      std::cerr << d.ad << ": Chromium başlarken kapandı, arama bir kez daha: " << s.ayrinti << '\n';
      s = ara("kuaför", "liste", a);
    }
    EXPECT_EQ(s.kayitlar.size(), 0u);
    ASSERT_EQ(s.satirlar.size(), d.satirlar.size() + 1) << testing::PrintToString(s.satirlar);
    EXPECT_EQ(std::vector<std::string>(s.satirlar.begin(), s.satirlar.end() - 1), d.satirlar);
    EXPECT_EQ(s.satirlar.back().rfind("KRİTİK HATA: ", 0), 0u) << s.satirlar.back();
    EXPECT_NE(s.satirlar.back().find(d.hata), std::string::npos) << s.satirlar.back();
    EXPECT_EQ(s.durum, d.durum);
    EXPECT_EQ("KRİTİK HATA: " + s.ayrinti, s.satirlar.back());
  }
}

// The unusual-traffic page, at once (a redirect to it) or a moment after
// the result page loaded, fails the search; its robot check, whose form
// holds a /maps/place/ link, is neither clicked nor posted.
TEST_F(scraper_tarama, google_engel_sayfasi_arama_hatasidir_ve_yanitlanmaz) {
  struct durum {
    const char* ad;
    std::string site;
    const char* lokasyon;
  };
  const durum durumlar[] = {
      {"yönlendirme", site_.adres() + "/engel", "liste"},
      {"bekleme sırasında", site_.adres(), "gec_engel"},
  };
  for (const durum& d : durumlar) {
    SCOPED_TRACE(d.ad);
    tarama_ayarlari a = kisa_ayarlar();
    a.site_adresi = d.site;
    const size_t onceki = site_.istekler().size();
    arama_ciktisi s = ara("kuaför", d.lokasyon, a);
    EXPECT_EQ(s.durum, arama_durumu::engellendi);
    EXPECT_EQ(s.kayitlar.size(), 0u);
    std::vector<std::string> satirlar = yer_satirlari(std::string(d.lokasyon) + " kuaför");
    satirlar.push_back(
        "KRİTİK HATA: Google olağandışı trafik sayfasını gösterdi (robot denetimi); arama "
        "durduruldu: " +
        site_.adres() + "/sorry/index?continue=");
    ASSERT_EQ(s.satirlar.size(), satirlar.size());
    EXPECT_EQ(std::vector<std::string>(s.satirlar.begin(), s.satirlar.end() - 1),
              std::vector<std::string>(satirlar.begin(), satirlar.end() - 1));
    EXPECT_TRUE(s.satirlar.back().starts_with(satirlar.back())) << s.satirlar.back();
    const std::vector<std::string> istekler = site_.istekler();
    for (size_t i = onceki; i < istekler.size(); ++i) {
      EXPECT_TRUE(istekler[i].starts_with("GET ")) << istekler[i];
      EXPECT_EQ(istekler[i].find("Tuzak"), std::string::npos) << istekler[i];
    }
    EXPECT_NE(std::find_if(istekler.begin() + static_cast<std::ptrdiff_t>(onceki), istekler.end(),
                           [](const std::string& r) { return r.starts_with("GET /sorry/index?"); }),
              istekler.end());
  }
}

// A search that matches one business: Maps shows its place page, no list.
TEST_F(scraper_tarama, dogrudan_acilan_tek_isletme_kaydedilir) {
  struct durum {
    const char* lokasyon;
    std::vector<std::string> kayit;
  };
  const durum durumlar[] = {
      // The panel's label wins over the heading, cut at the middle dot.
      {"tek", kayit("Kuaför Ali", "0216 555 01 01", "/maps/place/Kuafor+Ali/@40.99,29.02,17z/data=!4m6")},
      // No label: the heading, cut and trimmed as a listing's label is.
      {"tek_baslik", kayit("Berber Mehmet", "-", "/maps/place/Berber+Mehmet/@41.00,29.03,17z")},
      // An empty label and no heading; the telephone button is hidden.
      {"tek_adsiz", kayit("İsimsiz", "-", "/maps/place/Adsiz/@41.01,29.04,17z")},
  };
  for (const durum& d : durumlar) {
    SCOPED_TRACE(d.lokasyon);
    arama_ciktisi s = ara("kuaför", d.lokasyon, kisa_ayarlar());
    EXPECT_EQ(s.durum, arama_durumu::bulundu);
    EXPECT_EQ(alanlar(s.kayitlar), std::vector<std::vector<std::string>>{d.kayit});
    std::vector<std::string> satirlar = yer_satirlari(std::string(d.lokasyon) + " kuaför");
    satirlar.insert(satirlar.end(), {"DEBUG: 0 işletme tespit edildi.",
                                     "DEBUG: Arama doğrudan tek bir işletmenin sayfasına gitti.",
                                     "Başarıyla Çekildi: " + d.kayit[0]});
    EXPECT_EQ(s.satirlar, satirlar);
  }
}

TEST_F(scraper_tarama, dis_metinlerin_denetim_karakterleri_konsolda_soru_isareti_olur) {
  test_destek::kapali_port kapali;
  tarama_ayarlari a = kisa_ayarlar();
  a.site_adresi = "http://127.0.0.1:" + std::to_string(kapali.port());
  arama_ciktisi s = ara("ku\x1b[2Jaför\r", "Kadıköy\nKRİTİK HATA: sahte", a);
  ASSERT_EQ(s.satirlar.size(), 4u);
  EXPECT_EQ(s.satirlar[2], "Bot: Kadıköy?KRİTİK HATA: sahte ku?[2Jaför? için tarama başlatıldı...");
  EXPECT_EQ(s.satirlar[3].rfind("KRİTİK HATA: ", 0), 0u) << s.satirlar[3];
}

// Hostile listings: what was read before one that breaks the page is kept,
// and a page that stops answering is given up within the listing's bound.
TEST_F(scraper_tarama, bozuk_ilan_onceki_kayitlari_dusurmez) {
  struct durum {
    const char* lokasyon;
    std::vector<std::vector<std::string>> kayitlar;
    bool kapanis_hatasi;  // the hung browser's close is told
  };
  const std::vector<durum> durumlar = {
      {"vekil",
       {kayit("Yarım \uFFFD Vekil", "0212 \uFFFD 000 00 01", "/maps/place/Yarim+Vekil/@41.0,29.0,17z"),
        kayit("İşletme 02", "0216 000 00 02", "/maps/place/Isletme+02/@41.0,29.0,17z")},
       false},
      {"dongu",
       {kayit("İşletme 01", "0216 000 00 01", "/maps/place/Isletme+01/@41.0,29.0,17z"),
        kayit("İşletme 02", "0216 000 00 02", "/maps/place/Isletme+02/@41.0,29.0,17z")},
       true},
      // The third listing, after the endless dialogs, is never opened.
      {"uyari", {kayit("İşletme 01", "0216 000 00 01", "/maps/place/Isletme+01/@41.0,29.0,17z")}, true},
  };
  for (const durum& d : durumlar) {
    SCOPED_TRACE(d.lokasyon);
    tarama_ayarlari a = kisa_ayarlar();
    a.ilk_bekleme = milliseconds(0);
    a.ilan_payi = milliseconds(1500);
    const auto basla = std::chrono::steady_clock::now();
    arama_ciktisi s = ara("kuaför", d.lokasyon, a);
    const auto sure = std::chrono::steady_clock::now() - basla;

    EXPECT_EQ(alanlar(s.kayitlar), d.kayitlar);
    std::vector<std::string> satirlar = yer_satirlari(std::string(d.lokasyon) + " kuaför");
    satirlar.push_back("DEBUG: " + std::to_string(d.lokasyon == std::string("vekil") ? 2 : 3) +
                       " işletme tespit edildi.");
    for (const auto& k : d.kayitlar) satirlar.push_back("Başarıyla Çekildi: " + k[0]);
    if (d.kapanis_hatasi) {
      ASSERT_EQ(s.satirlar.size(), satirlar.size() + 1);
      EXPECT_EQ(s.satirlar.back().rfind("KRİTİK HATA: Tarayıcı kapatılamadı: ", 0), 0u) << s.satirlar.back();
      s.satirlar.pop_back();
    }
    EXPECT_EQ(s.satirlar, satirlar);
    // Not the driver's whole command time for the listing that hung.
    EXPECT_LT(sure, tarayici::KOMUT_ZAMAN_ASIMI);
  }
}

// A listing whose click leaves the site (here for another host name of the
// same machine) gives no record, whatever telephone that page shows; a
// megabyte label gives a name no longer than any business's.
TEST_F(scraper_tarama, siteden_cikan_ilan_kaydedilmez_uzun_etiket_kesilir) {
  tarama_ayarlari a = kisa_ayarlar();
  a.ilk_bekleme = milliseconds(0);
  arama_ciktisi s = ara("kuaför", "disari", a);

  std::string uzun_ad;
  for (size_t i = 0; i < ic::EN_UZUN_ISIM; ++i) uzun_ad += "Ş";
  uzun_ad += "…";
  const std::string uzun_tel = std::string(ic::EN_UZUN_TELEFON, '5') + "…";
  EXPECT_EQ(
      alanlar(s.kayitlar),
      (std::vector<std::vector<std::string>>{kayit(uzun_ad, uzun_tel, "/maps/place/Uzun/@41.0,29.0,17z")}));
  std::vector<std::string> satirlar = yer_satirlari("disari kuaför");
  satirlar.insert(satirlar.end(),
                  {"DEBUG: 3 işletme tespit edildi.", "Başarıyla Çekildi: " + uzun_ad,
                   "DEBUG: İlan sitenin dışına bir sayfaya gitti, kaydedilmedi: http://localhost:" +
                       std::to_string(site_.port()) + "/maps/place/Isletme+02/@41.0,29.0,17z"});
  EXPECT_EQ(s.satirlar, satirlar);
  EXPECT_EQ(s.durum, arama_durumu::bulundu);
}

// Sets an environment variable for the life of the object (unset when
// `deger` is nullopt).
class ortam_degiskeni {
 public:
  ortam_degiskeni(const char* ad, const std::optional<std::string>& deger) : ad_(ad) {
    if (const char* eski = std::getenv(ad)) eski_ = eski;
    if (deger) {
      ::setenv(ad, deger->c_str(), 1);
    } else {
      ::unsetenv(ad);
    }
  }
  ~ortam_degiskeni() {
    if (eski_) {
      ::setenv(ad_, eski_->c_str(), 1);
    } else {
      ::unsetenv(ad_);
    }
  }

 private:
  const char* ad_;
  std::optional<std::string> eski_;
};

std::vector<std::string> dosya_satirlari(const fs::path& dosya) {
  std::ifstream f(dosya, std::ios::binary);
  std::vector<std::string> s;
  for (std::string satir; std::getline(f, satir);) s.push_back(satir);
  return s;
}

// With DORVEK_IZ set, the search's DevTools messages go to that file in
// order: the navigation, then each listing's click and the look that reads
// it, the page's texts as they are. Unset, no file is made.
TEST_F(scraper_tarama, iz_degiskeni_aramanin_iletilerini_sirayla_dosyaya_yazar) {
  test_destek::gecici_klasor k("scraper_iz.");
  const fs::path dosya = k.yol() / "iz.txt";
  {
    ortam_degiskeni iz(IZ_DEGISKENI, dosya.string());
    ASSERT_EQ(ara("kuaför", "liste", kisa_ayarlar()).kayitlar.size(), 13u);
  }
  // time, seconds since the trace began, its number, direction, text
  const std::regex bicim(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \+(\d+\.\d{3})s #\d+ ([#<>]) (.*))");
  std::vector<std::pair<char, std::string>> iletiler;
  double onceki = 0;
  for (const std::string& satir : dosya_satirlari(dosya)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(satir, m, bicim)) << satir;
    EXPECT_GE(std::stod(m[1]), onceki) << satir;  // in the order they went
    onceki = std::stod(m[1]);
    iletiler.emplace_back(m[2].str()[0], m[3]);
  }
  ASSERT_FALSE(iletiler.empty());
  EXPECT_EQ(iletiler[0],
            std::make_pair('#', "Arama: liste kuaför " + arama_adresi("kuaför", "liste", site_.adres())));
  auto bul = [&](size_t bas, char yon, const std::string& parca) {
    for (size_t i = bas; i < iletiler.size(); ++i) {
      if (iletiler[i].first == yon && iletiler[i].second.find(parca) != std::string::npos) return i;
    }
    return iletiler.size();
  };
  const size_t gezinme = bul(0, '>',
                             R"("method":"Page.navigate","params":{"url":")" +
                                 arama_adresi("kuaför", "liste", site_.adres()) + "\"");
  ASSERT_LT(gezinme, iletiler.size());
  // Each listing clicked after the navigation, and the look after each
  // click that reads its telephone, with what the page answered.
  size_t i = gezinme, tiklama = 0;
  while ((i = bul(i + 1, '>', R"("type":"mousePressed")")) < iletiler.size()) {
    ++tiklama;
    const size_t bakis = bul(i + 1, '>', "data-item-id^=");
    ASSERT_LT(bakis, iletiler.size());
    EXPECT_LT(bul(bakis + 1, '<', R"("result":{"result":{"type":"object","value":{"adres":")"),
              iletiler.size());
  }
  EXPECT_EQ(tiklama, 13u);
  // What the page said, in its own letters.
  EXPECT_LT(bul(0, '<', "\"Kuaför Ali · 4,8 ★ · Kadıköy\""), iletiler.size());
  EXPECT_LT(bul(0, '<', "\"Telefon:\u00A00212 444 22 33\u202F\""), iletiler.size());

  fs::remove(dosya);
  {
    ortam_degiskeni iz(IZ_DEGISKENI, std::nullopt);
    ASSERT_EQ(ara("kuaför", "onbes", kisa_ayarlar()).kayitlar.size(), 15u);
  }
  EXPECT_TRUE(fs::is_empty(k.yol()));
}

// Chromium killed from another thread while the search waits at a stage.
class scraper_olen_tarayici : public scraper_tarama, public ::testing::WithParamInterface<tarama_asamasi> {};

TEST_P(scraper_olen_tarayici, okunan_ilanlar_kalir_surec_kalmaz) {
  std::mutex kilit;
  std::condition_variable degisti;
  bool istendi = false, olduruldu = false;
  std::thread katil([&] {
    std::unique_lock<std::mutex> k(kilit);
    degisti.wait(k, [&] { return istendi; });
    for (pid_t p : test_destek::cocuklar()) ::kill(p, SIGKILL);
    olduruldu = true;
    degisti.notify_all();
  });

  tarama_ayarlari a = kisa_ayarlar();
  a.asama_bildirimi = [&](tarama_asamasi asama) {
    std::unique_lock<std::mutex> k(kilit);
    if (asama != GetParam() || istendi) return;
    istendi = true;
    degisti.notify_all();
    degisti.wait(k, [&] { return olduruldu; });
  };
  arama_ciktisi s = ara("kuaför", "liste", a);
  {
    // A search that failed before the stage still lets the thread end.
    std::lock_guard<std::mutex> k(kilit);
    istendi = true;
    degisti.notify_all();
  }
  katil.join();

  ASSERT_FALSE(s.satirlar.empty());
  EXPECT_EQ(s.satirlar.back().rfind("KRİTİK HATA: ", 0), 0u) << s.satirlar.back();
  if (GetParam() == tarama_asamasi::ilan_bitti) {
    // The one record made before the kill is kept; no listing after it is
    // tried, and the dead browser's close is told.
    ASSERT_EQ(s.kayitlar.size(), 1u);
    EXPECT_EQ(alanlar(s.kayitlar[0]),
              kayit("Kuaför Ali", "0216 555 01 01", "/maps/place/Kuafor+Ali/@40.99,29.02,17z"));
    EXPECT_EQ(s.satirlar.end()[-2], "Başarıyla Çekildi: Kuaför Ali");
    EXPECT_EQ(s.satirlar.back().rfind("KRİTİK HATA: Tarayıcı kapatılamadı: ", 0), 0u) << s.satirlar.back();
  } else {
    EXPECT_EQ(s.kayitlar.size(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(asamalar, scraper_olen_tarayici,
                         ::testing::Values(tarama_asamasi::sayfa_yuklendi, tarama_asamasi::ilan_bitti),
                         [](const auto& bilgi) {
                           return bilgi.param == tarama_asamasi::sayfa_yuklendi
                                      ? std::string("sayfa_yuklendi")
                                      : std::string("ilk_ilandan_sonra");
                         });

// The consent stand-in on consent.localhost, and what its answer must post.
struct onay_durumu {
  const char* tur;
  const char* gonderilen;
};

void PrintTo(const onay_durumu& d, std::ostream* os) { *os << d.tur; }

class scraper_onay : public scraper_tarama, public ::testing::WithParamInterface<onay_durumu> {};

TEST_P(scraper_onay, bir_kez_yanitlanir_arama_surer) {
  tarama_ayarlari a = kisa_ayarlar();
  a.site_adresi = site_.adres() + "/onay-" + GetParam().tur;
  // The result page's load event comes 1.5 s after it opens and its
  // listings after that: the short pause finds them only when it starts at
  // the load.
  a.ilk_bekleme = milliseconds(500);
  a.tiklama_beklemesi = milliseconds(0);
  arama_ciktisi s = ara("fırın", "yavas", a);

  ASSERT_EQ(s.kayitlar.size(), 15u);
  EXPECT_EQ(alanlar(s.kayitlar.back()),
            kayit("İşletme 15", "0216 000 00 15", "/maps/place/Isletme+15/@41.0,29.0,17z"));
  const std::vector<std::string> yanitlar = site_.onay_yanitlari();
  ASSERT_EQ(yanitlar.size(), 1u);
  EXPECT_NE(yanitlar[0].find(GetParam().gonderilen), std::string::npos) << yanitlar[0];
  // The consent page answered, the result page is loaded once, not again.
  const std::vector<std::string> istekler = site_.istekler();
  EXPECT_EQ(std::count(istekler.begin(), istekler.end(), "GET /maps/search/yavas%20f%C4%B1r%C4%B1n?hl=tr"),
            1);
  EXPECT_EQ(s.satirlar.size(), 3u + 1 + 15);
}

INSTANTIATE_TEST_SUITE_P(sayfalar, scraper_onay,
                         ::testing::Values(onay_durumu{"ret", "secim=ret"},
                                           onay_durumu{"etiket", "secim=ret"},
                                           onay_durumu{"ilk", "secim=birinci&dugme=ilk"}),
                         [](const auto& bilgi) { return std::string(bilgi.param.tur); });

TEST_F(scraper_tarama, vazgecilen_arama_orada_biter_tarayicisini_kapatir_ve_baska_ilan_acmaz) {
  // Given up in the first pause (far longer than the test waits), and
  // between the first listing and the second.
  const struct {
    const char* ne;
    tarama_asamasi asama;
    milliseconds ilk_bekleme;
    int ilan;
  } vakalar[] = {
      {"ilk bekleme", tarama_asamasi::sayfa_yuklendi, std::chrono::minutes(2), 0},
      {"ilan arası", tarama_asamasi::ilan_bitti, milliseconds(500), 1},
  };
  for (const auto& v : vakalar) {
    SCOPED_TRACE(v.ne);
    tarama_ayarlari a = kisa_ayarlar();
    a.ilk_bekleme = v.ilk_bekleme;
    std::atomic<bool> gitti{false};
    std::atomic<int> ilan{0};
    a.asama_bildirimi = [&](tarama_asamasi asama) {
      if (asama == tarama_asamasi::ilan_bitti) ++ilan;
      if (asama == v.asama) gitti = true;
    };
    a.vazgecildi_mi = [&] { return gitti.load(); };
    const auto bas = std::chrono::steady_clock::now();
    arama_ciktisi s = ara("kuaför", "liste", a);
    EXPECT_LT(std::chrono::steady_clock::now() - bas, std::chrono::minutes(1)) << "the pause ran out";
    EXPECT_EQ(s.durum, arama_durumu::diger);
    EXPECT_EQ(s.kayitlar.size(), 0u);
    EXPECT_EQ(s.satirlar.back(), "Bot: Arama bırakıldı: sonucunu bekleyen kalmadı.");
    EXPECT_EQ(ilan.load(), v.ilan);
  }
  // Asked before the launch: no browser at all, nothing asked of the site.
  tarama_ayarlari a = kisa_ayarlar();
  a.vazgecildi_mi = [] { return true; };
  const size_t istek_sayisi = site_.istekler().size();
  const arama_ciktisi s = ara("kuaför", "liste", a);
  EXPECT_EQ(s.durum, arama_durumu::diger);
  std::vector<std::string> satirlar = yer_satirlari("liste kuaför");
  satirlar.back() = "Bot: Arama bırakıldı: sonucunu bekleyen kalmadı.";
  EXPECT_EQ(s.satirlar, satirlar);
  EXPECT_EQ(site_.istekler().size(), istek_sayisi);
}

TEST_F(scraper_tarama, es_zamanli_aramalar_birbirine_karismaz) {
  tarama_ayarlari a = kisa_ayarlar();
  a.ilk_bekleme = milliseconds(0);
  a.tiklama_beklemesi = milliseconds(0);
  std::vector<firma_kaydi> birinci, ikinci;
  {
    test_destek::konsol_yakalayici sessiz;
    std::thread t([&] { birinci = google_maps_bot("fırın", "onbes", a); });
    ikinci = google_maps_bot("fırın", "onbes", a);
    t.join();
  }
  ASSERT_EQ(birinci.size(), 15u);
  for (size_t i = 0; i < birinci.size(); ++i) {
    const std::string iki = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
    EXPECT_EQ(alanlar(birinci[i]), kayit("İşletme " + iki, "0216 000 00 " + iki,
                                         "/maps/place/Isletme+" + iki + "/@41.0,29.0,17z"));
  }
  EXPECT_EQ(alanlar(ikinci), alanlar(birinci));
}

}  // namespace
}  // namespace scraper

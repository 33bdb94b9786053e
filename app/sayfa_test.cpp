// The page as the rep uses it: the real routes in-process on a loopback port
// of their own with a fake finder, driven in real headless Chromium through
// our driver. What is read back is what the browser made of the page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/app.hpp"
#include "platform/surec.hpp"
#include "scraper/scraper.hpp"
#include "tarayici/tarayici.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/surec_gozcusu.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using json = nlohmann::json;
namespace fs = std::filesystem;

class SayfaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = sunucu_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    app::uygulama_ayarlari a;
    a.sablon_klasoru = DORVEK_SABLONLAR;
    a.port = port_;
    a.urun_oner = [](const std::string&) {
      return std::vector<urun_zeka::urun_onerisi>{{"Kartvizit", "Kabartma Laklı"},
                                                  {"Islak Mendil", "Logolu & Alkollü"},
                                                  {"Kağıt Bardak", "Çift Katlı"}};
    };
    a.google_maps_bot = [this](const std::string& sektor, const std::string& lokasyon) {
      std::lock_guard<std::mutex> kilit(kilit_);
      aramalar_.push_back({sektor, lokasyon});
      return firmalar_;
    };
    a.programi_kapat = [this] { kapatma_sayisi_++; };
    app::rotalari_kur(sunucu_, a);
    dinleyici_ = std::thread([this] { sunucu_.listen_after_bind(); });
    surucu_.baslat(scraper::tarayici_bul(platform::kaynak_klasoru()));
    sayfa_ = std::make_unique<tarayici::sayfa>(surucu_.yeni_sayfa());
  }

  void TearDown() override {
    surucu_.durdur();
    EXPECT_EQ(gozcu_.kalintilar(), std::vector<std::string>{});
    sunucu_.stop();
    dinleyici_.join();
  }

  std::string adres() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  size_t arama_sayisi() {
    std::lock_guard<std::mutex> kilit(kilit_);
    return aramalar_.size();
  }

  std::pair<std::string, std::string> son_arama() {
    std::lock_guard<std::mutex> kilit(kilit_);
    return aramalar_.empty() ? std::pair<std::string, std::string>{} : aramalar_.back();
  }

  // The value of a page expression, as JSON.
  json js(const std::string& ifade, tarayici::sayfa* s = nullptr) {
    return json::parse((s ? *s : *sayfa_).degerlendir(ifade));
  }

  // Waits until `kosul` holds or a generous bound passes.
  template <class F>
  static bool bekle(F kosul) {
    const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!kosul()) {
      if (std::chrono::steady_clock::now() > son) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  // Marks the document shown now, so that a wait can tell its successor.
  void belgeyi_isaretle(tarayici::sayfa* s = nullptr) { js("window.__eski_belge = true", s); }

  // Waits for a document without the mark to have loaded; while a
  // navigation replaces the document an evaluation may fail.
  bool yeni_belgeyi_bekle(tarayici::sayfa* s = nullptr) {
    return bekle([&] {
      try {
        return js("document.readyState === 'complete' && !window.__eski_belge", s) == true;
      } catch (const std::exception&) {
        return false;
      }
    });
  }

  void ac(tarayici::sayfa* s = nullptr) { (s ? *s : *sayfa_).git(adres(), std::chrono::seconds(20)); }

  // Types the search as a rep does and presses Ara; the answer is waited for.
  void ara(const std::string& sektor, const std::string& yer) {
    js("document.getElementById('sektor').value = " + json(sektor).dump() +
       "; document.getElementById('il_ilce').value = " + json(yer).dump());
    belgeyi_isaretle();
    const size_t once = arama_sayisi();
    sayfa_->tikla(sayfa_->ilkini_bul("button.ara"));
    ASSERT_TRUE(bekle([&] { return arama_sayisi() == once + 1; }));
    ASSERT_TRUE(yeni_belgeyi_bekle());
  }

  httplib::Server sunucu_;
  int port_ = 0;
  std::thread dinleyici_;
  std::mutex kilit_;
  std::vector<std::pair<std::string, std::string>> aramalar_;
  std::vector<scraper::firma_kaydi> firmalar_ = {
      {"Kuaför Ali", "-", "0532 123 45 67", "-", "Potansiyel",
       "https://www.google.com/maps/place/Kuaf%C3%B6r+Ali/@40.99,29.02,17z/data=!4m2!3m1?entry=ttu"},
      {"Berber Mehmet", "-", "0216 555 00 00", "-", "Potansiyel",
       "https://www.google.com/maps/place/Berber+Mehmet/@41.00,29.03,17z"},
      {"Salon Işık", "-", "-", "-", "Potansiyel", "javascript:alert(1)"},
  };
  std::atomic<int> kapatma_sayisi_{0};
  test_destek::surec_gozcusu gozcu_;  // made before the driver, so that it sees all of the browser
  tarayici::surucu surucu_;
  std::unique_ptr<tarayici::sayfa> sayfa_;
};

TEST_F(SayfaTest, SearchShowsItsRunningStateThenTheTableAndTheCards) {
  ac();
  EXPECT_EQ(js("document.documentElement.lang"), "tr");
  EXPECT_EQ(js("document.querySelector('label[for=sektor]').textContent"), "Sektör");
  EXPECT_EQ(js("document.querySelector('label[for=il_ilce]').textContent"), "İl / İlçe");
  EXPECT_EQ(js("document.getElementById('sektor').required && document.getElementById('il_ilce').required"),
            true);
  EXPECT_EQ(js("getComputedStyle(document.getElementById('sonuc-yok')).display"), "none");

  // Chromium answers no command of the page while the form's post waits for
  // its answer, so the test stops that post in the page itself: a listener
  // after the page's own notes whether the page let each submit go.
  js("window.__gonderimler = [];"
     "window.addEventListener('submit', e => { window.__gonderimler.push(!e.defaultPrevented);"
     "                                          e.preventDefault(); })");
  js("document.getElementById('sektor').value = 'kuaför';"
     "document.getElementById('il_ilce').value = 'Kadıköy/İstanbul'");
  sayfa_->tikla(sayfa_->ilkini_bul("button.ara"));
  ASSERT_TRUE(bekle([&] { return js("document.getElementById('gecen-sure').textContent") == "1 sn"; }));
  json durum = js(
      "({ dugme: document.querySelector('button.ara').disabled,"
      "   kutular: document.getElementById('sektor').disabled || document.getElementById('il_ilce').disabled,"
      "   gorunur: !document.getElementById('ilerleme').hidden,"
      "   deger: document.getElementById('ilerleme-cubugu').value,"
      "   not: document.getElementById('ilerleme-notu').textContent })");
  EXPECT_EQ(durum["dugme"], true);
  EXPECT_EQ(durum["kutular"], false);  // a disabled input would leave the form data
  EXPECT_EQ(durum["gorunur"], true);
  EXPECT_GT(durum["deger"].get<double>(), 0);
  EXPECT_LT(durum["deger"].get<double>(), 10);  // 1 s of a 40 s plan
  EXPECT_THAT(durum["not"].get<std::string>(), HasSubstr("“kuaför” için “Kadıköy/İstanbul”"));
  // A second submit while the first runs is held back by the page.
  js("document.getElementById('arama-formu').requestSubmit()");
  EXPECT_EQ(js("window.__gonderimler"), json::array({true, false}));
  EXPECT_EQ(arama_sayisi(), 0u);

  ac();
  ara("kuaför", "Kadıköy/İstanbul");
  EXPECT_EQ(son_arama(), (std::pair<std::string, std::string>{"kuaför", "Kadıköy/İstanbul"}));
  json sayfa =
      js("({ satirlar: [...document.querySelectorAll('#sonuc-tablosu tbody tr')].map(tr =>"
         "     [...tr.cells].slice(1).map(td => td.textContent.trim())),"
         "   sira: getComputedStyle(document.querySelector('tr.kayit td.sira'), '::before').content,"
         "   basliklar: [...document.querySelectorAll('#sonuc-tablosu thead th')].map(th => th.textContent),"
         "   baslik_hucresi: document.querySelectorAll('#sonuc-tablosu thead th[scope=col]').length,"
         "   alt_yazi: document.querySelector('#sonuc-tablosu caption').textContent,"
         "   ozet: document.getElementById('sonuc-ozeti').textContent,"
         "   kartlar: [...document.querySelectorAll('#oneriler li')].map(li =>"
         "     [li.querySelector('strong').textContent, li.querySelector('.ozellik').textContent]),"
         "   oneri_basligi: document.getElementById('oneri-basligi').textContent,"
         "   sektor: document.getElementById('sektor').value, yer: document.getElementById('il_ilce').value,"
         "   dugme: document.querySelector('button.ara').disabled })");
  const json satirlar = json::array({
      {"Kuaför Ali", "-", "0532 123 45 67WhatsApp", "-", "Potansiyel", "Haritada aç"},
      {"Berber Mehmet", "-", "0216 555 00 00", "-", "Potansiyel", "Haritada aç"},
      {"Salon Işık", "-", "-", "-", "Potansiyel", "javascript:alert(1)"},
  });
  EXPECT_EQ(sayfa["satirlar"], satirlar);
  EXPECT_EQ(sayfa["sira"], "counter(sira)");
  EXPECT_EQ(sayfa["basliklar"],
            json::array({"#", "Firma Adı", "Puan", "Telefon", "E-posta", "Durum", "Harita"}));
  EXPECT_EQ(sayfa["baslik_hucresi"], 7);
  EXPECT_THAT(sayfa["alt_yazi"].get<std::string>(), HasSubstr("Kadıköy/İstanbul"));
  EXPECT_EQ(sayfa["ozet"], "3 işletme bulundu — Sektör: kuaför, Yer: Kadıköy/İstanbul.");
  EXPECT_EQ(sayfa["kartlar"], json::array({{"Kartvizit", "Kabartma Laklı"},
                                           {"Islak Mendil", "Logolu & Alkollü"},
                                           {"Kağıt Bardak", "Çift Katlı"}}));
  EXPECT_EQ(sayfa["oneri_basligi"], "“kuaför” sektörü için önerilen ürünler");
  EXPECT_EQ(sayfa["sektor"], "kuaför");  // the form comes back after the answer
  EXPECT_EQ(sayfa["yer"], "Kadıköy/İstanbul");
  EXPECT_EQ(sayfa["dugme"], false);

  // And after a reload, which is a plain GET and runs no search again: no
  // results, the texts still there.
  belgeyi_isaretle();
  js("location.reload()");
  ASSERT_TRUE(yeni_belgeyi_bekle());
  EXPECT_EQ(
      js("[document.getElementById('sektor').value, document.getElementById('il_ilce').value,"
         " document.querySelectorAll('tr.kayit').length, document.getElementById('sonuc-ozeti').hidden]"),
      json::array({"kuaför", "Kadıköy/İstanbul", 0, true}));
  EXPECT_EQ(arama_sayisi(), 1u);
}

TEST_F(SayfaTest, TelephoneWhatsAppAndMapLinks) {
  struct durum {
    std::string telefon, tel, whatsapp;  // empty: no such link
  };
  const durum durumlar[] = {
      {"0532 123 45 67", "tel:05321234567", "https://wa.me/905321234567"},
      {"+90 532 123 45 67", "tel:+905321234567", "https://wa.me/905321234567"},
      {"5321234567", "tel:5321234567", "https://wa.me/905321234567"},
      {"(0555) 987-65-43", "tel:05559876543", "https://wa.me/905559876543"},
      {"0216 555 00 00", "tel:02165550000", ""},     // a landline: no WhatsApp
      {"+49 151 2345678", "tel:+491512345678", ""},  // a foreign mobile
      {"0532 123 45 6", "tel:0532123456", ""},       // one digit short
      {"-", "", ""},
  };
  firmalar_.clear();
  for (const auto& d : durumlar) {
    firmalar_.push_back(
        {"Firma " + d.telefon, "-", d.telefon, "-", "Potansiyel", "https://maps.test/" + d.telefon});
  }
  firmalar_.push_back({"Bağlantısız", "-", "-", "-", "Potansiyel", "javascript:alert(1)"});
  ac();
  ara("kuaför", "Kadıköy");
  json hucreler =
      js("[...document.querySelectorAll('#sonuc-tablosu tr.kayit')].map(tr => {"
         "  const t = tr.querySelector('td.telefon a.tel'), w = tr.querySelector('td.telefon a.whatsapp');"
         "  const h = tr.querySelector('td.harita a');"
         "  return { metin: tr.querySelector('td.telefon').textContent, tel: t ? t.getAttribute('href') : '',"
         "    wa: w ? w.getAttribute('href') : '', wa_hedef: w ? w.target + '|' + w.rel : '',"
         "    harita: h ? h.target + '|' + h.rel : '' }; })");
  ASSERT_EQ(hucreler.size(), std::size(durumlar) + 1);
  for (size_t i = 0; i < std::size(durumlar); ++i) {
    const auto& d = durumlar[i];
    EXPECT_EQ(hucreler[i]["tel"], d.tel) << d.telefon;
    EXPECT_EQ(hucreler[i]["wa"], d.whatsapp) << d.telefon;
    if (!d.whatsapp.empty()) {
      EXPECT_EQ(hucreler[i]["wa_hedef"], "_blank|noopener noreferrer");
    }
    EXPECT_THAT(hucreler[i]["metin"].get<std::string>(), StartsWith(d.telefon));
    EXPECT_EQ(hucreler[i]["harita"], "_blank|noopener noreferrer");
  }
  EXPECT_EQ(hucreler.back()["harita"], "");  // not a web address: text only
}

TEST_F(SayfaTest, MarkupInARecordStaysText) {
  const std::string kotu = "<img src=x onerror=\"window.__calisti=1\">";
  firmalar_ = {{kotu, "-", kotu, "-", kotu, "https://maps.test/" + kotu}};
  ac();
  ara(kotu, kotu);
  json s =
      js("({ resim: document.images.length, calisti: window.__calisti === 1,"
         "   ad: document.querySelector('tr.kayit td.firma').textContent,"
         "   ozet: document.getElementById('sonuc-ozeti').textContent,"
         "   oneri_basligi: document.getElementById('oneri-basligi').textContent })");
  EXPECT_EQ(s["resim"], 0);
  EXPECT_EQ(s["calisti"], false);
  EXPECT_EQ(s["ad"], kotu);
  EXPECT_THAT(s["ozet"].get<std::string>(), HasSubstr(kotu));
  EXPECT_THAT(s["oneri_basligi"].get<std::string>(), HasSubstr(kotu));
}

TEST_F(SayfaTest, CsvAndClipboardTextFollowTheSpreadsheetRules) {
  firmalar_ = {
      {"Ali \"Usta\"; Kuaför", "-", "+90 532 123 45 67", "-", "Potansiyel", "https://maps.test/a"},
      {"=HYPERLINK(\"http://kotu\")", "@SUM(A1)", "-5", "+cmd", "-x", "\tgizli"},
      {"'tırnaklı", "- boşluklu", "+", "satır\nsonu", "Potansiyel", "https://maps.test/b"},
  };
  ac();
  ara("kuaför/berber", "Kadıköy: İstanbul?");
  const std::string csv = js("window.dorvek.sonucCsv()").get<std::string>();
  EXPECT_EQ(csv,
            "\xEF\xBB\xBF"
            "\"Firma Adı\";\"Puan\";\"Telefon\";\"E-posta\";\"Durum\";\"Harita Bağlantısı\"\r\n"
            "\"Ali \"\"Usta\"\"; Kuaför\";\"-\";\"+90 532 123 45 "
            "67\";\"-\";\"Potansiyel\";\"https://maps.test/a\"\r\n"
            "\"'=HYPERLINK(\"\"http://kotu\"\")\";\"'@SUM(A1)\";\"-5\";\"'+cmd\";\"'-x\";\"'\tgizli\"\r\n"
            "\"''tırnaklı\";\"- boşluklu\";\"+\";\"satır\nsonu\";\"Potansiyel\";\"https://maps.test/b\"\r\n");
  EXPECT_EQ(js("window.dorvek.sonucTsv()").get<std::string>(),
            "Firma Adı\tPuan\tTelefon\tE-posta\tDurum\tHarita Bağlantısı\r\n"
            "\"Ali \"\"Usta\"\"; Kuaför\"\t-\t+90 532 123 45 67\t-\tPotansiyel\thttps://maps.test/a\r\n"
            "\"'=HYPERLINK(\"\"http://kotu\"\")\"\t'@SUM(A1)\t-5\t'+cmd\t'-x\t' gizli\r\n"
            "''tırnaklı\t- boşluklu\t+\tsatır sonu\tPotansiyel\thttps://maps.test/b\r\n");
  const std::string ad = js("window.dorvek.sonucDosyaAdi()").get<std::string>();
  EXPECT_THAT(ad, StartsWith("dorvek_kuaför_berber_Kadıköy_ İstanbul__20"));
  EXPECT_THAT(ad, testing::EndsWith(".csv"));

  // The button's download holds the same bytes.
  test_destek::gecici_klasor indirilenler{"dorvek_sayfa_indir_"};
  sayfa_->komut("Page.setDownloadBehavior",
                json({{"behavior", "allow"}, {"downloadPath", indirilenler.yol().string()}}).dump());
  sayfa_->tikla(sayfa_->ilkini_bul("#csv-indir"));
  const fs::path dosya = indirilenler.yol() / fs::u8path(ad);
  ASSERT_TRUE(bekle([&] { return fs::exists(dosya) && fs::file_size(dosya) == csv.size(); })) << dosya;
  std::ifstream okunan(dosya, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(okunan)), std::istreambuf_iterator<char>()), csv);
  EXPECT_THAT(js("document.getElementById('sonuc-mesaji').textContent").get<std::string>(),
              HasSubstr("indirildi"));
}

TEST_F(SayfaTest, SearchWithoutBusinessesSaysSoAndSuggestsAnotherTry) {
  firmalar_.clear();
  ac();
  EXPECT_EQ(js("getComputedStyle(document.querySelector('.arama-yok')).display"), "block");
  ara("kuafor", "Kadıköy");
  json s =
      js("({ yok: getComputedStyle(document.getElementById('sonuc-yok')).display,"
         "   yapilmadi: getComputedStyle(document.querySelector('.arama-yok')).display,"
         "   metin: document.getElementById('sonuc-yok').textContent,"
         "   tablo: getComputedStyle(document.getElementById('sonuc-tablosu')).display,"
         "   araclar: document.getElementById('sonuc-araclari').hidden })");
  EXPECT_EQ(s["yok"], "block");
  EXPECT_EQ(s["yapilmadi"], "none");
  EXPECT_THAT(s["metin"].get<std::string>(), HasSubstr("işletme bulunamadı"));
  EXPECT_THAT(s["metin"].get<std::string>(), HasSubstr("başka bir yazımla"));
  EXPECT_EQ(s["tablo"], "none");
  EXPECT_EQ(s["araclar"], true);
}

TEST_F(SayfaTest, FitsAPhoneScreen) {
  ac();
  ara("kuaför", "Kadıköy");
  sayfa_->komut("Emulation.setDeviceMetricsOverride",
                R"({"width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": true})");
  EXPECT_EQ(js("document.documentElement.scrollWidth <= 360"), true);
  // The record's fields stay labelled once the header row is out of sight.
  EXPECT_EQ(js("getComputedStyle(document.querySelector('tr.kayit td.firma'), '::before').content"),
            "\"Firma Adı: \"");
}

TEST_F(SayfaTest, CloseAsksFirstThenShowsThatTheProgramHasEnded) {
  ac();
  // The driver answers "no" to the question, as a rep who changed their mind.
  sayfa_->tikla(sayfa_->ilkini_bul("button.kapat"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(kapatma_sayisi_.load(), 0);
  EXPECT_EQ(js("document.getElementById('kapandi').hidden"), true);

  js("window.confirm = () => true");
  sayfa_->tikla(sayfa_->ilkini_bul("button.kapat"));
  ASSERT_TRUE(bekle([&] { return kapatma_sayisi_.load() == 1; }));
  ASSERT_TRUE(bekle([&] { return js("document.getElementById('kapandi').hidden") == false; }));
  EXPECT_EQ(js("document.getElementById('icerik').hidden && document.activeElement.id"), "kapandi-basligi");
}

TEST_F(SayfaTest, WithoutScriptsTheFormSearchesAndTheCloseControlEnds) {
  sayfa_->komut("Emulation.setScriptExecutionDisabled", R"({"value": true})");
  ac();
  for (const auto& [kutu, metin] : {std::pair{"#sektor", "eczane"}, std::pair{"#il_ilce", "Çankaya"}}) {
    sayfa_->tikla(sayfa_->ilkini_bul(kutu));
    sayfa_->komut("Input.insertText", json({{"text", metin}}).dump());
  }
  sayfa_->tikla(sayfa_->ilkini_bul("button.ara"));
  ASSERT_TRUE(bekle([&] { return arama_sayisi() == 1; }));
  EXPECT_EQ(son_arama(), (std::pair<std::string, std::string>{"eczane", "Çankaya"}));
  ASSERT_TRUE(bekle([&] { return sayfa_->hepsini_bul("tr.kayit").size() == 3; }));
  EXPECT_EQ(sayfa_->hepsini_bul("#oneriler li").size(), 3u);

  sayfa_->tikla(sayfa_->ilkini_bul("button.kapat"));
  EXPECT_TRUE(bekle([&] { return kapatma_sayisi_.load() == 1; }));
}

}  // namespace

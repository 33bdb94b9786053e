// The page as the rep uses it: the real routes in-process on a loopback port
// of their own with a fake finder, driven in real headless Chromium through
// our driver. What is read back is what the browser made of the page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "adres/adres.hpp"
#include "app/app.hpp"
#include "platform/surec.hpp"
#include "platform/tarayici_konumu.hpp"
#include "scraper/scraper.hpp"
#include "tarayici/tarayici.hpp"
#include "test_destek/bekle.hpp"
#include "test_destek/chromium.hpp"
#include "test_destek/deneme_sitesi.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/kapali_port.hpp"
#include "test_destek/konsol_yakalayici.hpp"
#include "test_destek/surec_gozcusu.hpp"
#include "test_destek/yerel_sunucu.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using json = nlohmann::json;
namespace fs = std::filesystem;

// A request travels from the browser's form through the real routes into the lambdas that SetUp
// installs; they note the search in aramalar_ and answer from bulucu_ or firmalar_, and the page
// that comes back is read through js(). Tests set firmalar_, bulucu_ or sablon_klasoru_ before the
// step that uses them, then open the page with ac() and search with ara(). Server threads and the
// test thread share this state, so aramalar_ and the copying of bulucu_ are guarded by kilit_, and
// the shutdown count is atomic. Members are declared in dependency order, since C++ destroys them
// in reverse.
class sayfa_arama : public ::testing::Test {
 protected:
  // The port is bound before the settings are filled because both the routes and adres() need its
  // number. The routes are registered before the server starts, and the browser comes up last,
  // when there is something for it to load. A derived fixture that wants other templates must set
  // sablon_klasoru_ before it calls this.
  void SetUp() override {
    // The number chosen here is used twice: in the application's settings and in adres(), so the
    // page and the routes agree on the origin. The book's database belongs to that origin.
    port_ = yerel_.bagla();
    app::uygulama_ayarlari a;
    a.sablon_klasoru = sablon_klasoru_;
    a.port = port_;
    // The same three products come back whatever the sector is, so tests can count three cards
    // after a search. The ampersand in the second one shows whether the template escapes text: it
    // has to be read back as a plain "&".
    a.urun_oner = [](const std::string&) {
      return std::vector<urun_zeka::urun_onerisi>{{"Kartvizit", "Kabartma Laklı"},
                                                  {"Islak Mendil", "Logolu & Alkollü"},
                                                  {"Kağıt Bardak", "Çift Katlı"}};
    };
    // Runs on a server thread while the test thread waits in ara() or polls arama_sayisi(). The
    // search is noted before it is answered, so the count rises at the start of a search and not
    // at its end.
    a.isletme_ara = [this](const std::string& sektor, const std::string& lokasyon) {
      std::function<scraper::arama_sonucu(const std::string&, const std::string&)> bulucu;
      {
        // The lock covers noting the search and copying the finder, no more. The finder itself may
        // take seconds, and holding the lock for that long would block arama_sayisi() in the
        // waiting test.
        std::lock_guard<std::mutex> kilit(kilit_);
        aramalar_.emplace_back(sektor, lokasyon);
        bulucu = bulucu_;
      }
      // An empty std::function means that the test gave no finder of its own; the answer is then a
      // finished search holding firmalar_. That vector is read outside the lock, so a test changes
      // it between searches and not during one.
      return bulucu ? bulucu(sektor, lokasyon) : scraper::biten_arama(firmalar_);
    };
    // Counts the request instead of ending the process, which here is the test program itself.
    // Tests compare the count with 0 or 1 to tell a refused closing from a confirmed one.
    a.programi_kapat = [this] { kapatma_sayisi_++; };
    // The settings are complete by this line: template folder, port and the three callbacks. Their
    // lambdas hold `this`, so the fixture has to outlive the server's work, which TearDown ensures
    // by stopping the server.
    app::rotalari_kur(sunucu_, a);
    yerel_.baslat();
    test_destek::chromium_baslat(surucu_);
    // Held by pointer so that a test can replace the page, after closing the tab or after starting
    // a second browser, while js() and the other helpers go on using sayfa_.
    sayfa_ = std::make_unique<tarayici::sayfa>(surucu_.yeni_sayfa());
  }

  // The order matters: the browser is closed, the driver stopped, the leftover processes are
  // counted, and the server goes last so that a page still open has its origin until the end.
  void TearDown() override {
    // Closed as a user closes it: Chromium ends its helper processes, which
    // may still be writing the page's storage, before the profile goes.
    // A browser that a test closed already is left as it is.
    EXPECT_NO_THROW(surucu_.kapat());
    // Reached even when closing threw, because the check above is an EXPECT and not an ASSERT.
    // Stopping the driver before the next line keeps its own processes out of the count of
    // leftovers.
    surucu_.durdur();
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print what
    // was left behind.
    EXPECT_EQ(gozcu_.kalintilar(), std::vector<std::string>{});
    yerel_.durdur();
  }

  // Depends on port_, so it is usable after SetUp has bound the port; before that it would name
  // port 0.
  std::string adres() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  // Takes the lock because a server thread may be appending at the same moment. Tests poll this to
  // learn that a post has reached the finder, or compare it to show that a reload ran no search.
  size_t arama_sayisi() {
    std::lock_guard<std::mutex> kilit(kilit_);
    return aramalar_.size();
  }

  // Returns a copy made under the lock, since a reference into aramalar_ could dangle when the
  // next search grows the vector. With no search yet it gives a pair of empty strings.
  std::pair<std::string, std::string> son_arama() {
    std::lock_guard<std::mutex> kilit(kilit_);
    return aramalar_.empty() ? std::pair<std::string, std::string>{} : aramalar_.back();
  }

  // The value of a page expression, as JSON.
  json js(const std::string& ifade, tarayici::sayfa* s = nullptr) {
    // The page's answer is JSON text, parsed here so that it compares directly with C++ values. A
    // promise is awaited, as the calls on hazir() show, and a failed evaluation throws. Without
    // `s` the fixture's own tab is asked.
    return json::parse((s ? *s : *sayfa_).degerlendir(ifade));
  }

  // Waits until `kosul` holds or a generous bound passes.
  template <class F>
  static bool bekle(F kosul) {
    // Polls every 50 ms for up to 20 s and returns false on timeout without failing the test
    // itself; the caller decides, usually with ASSERT_TRUE. The condition is evaluated again and
    // again, so it should change nothing.
    return test_destek::bekle(kosul, std::chrono::seconds(20), std::chrono::milliseconds(50));
  }

  // Marks the document shown now, so that a wait can tell its successor.
  void belgeyi_isaretle(tarayici::sayfa* s = nullptr) { js("window.__eski_belge = true", s); }

  // Waits for a document without the mark to have loaded; while a
  // navigation replaces the document an evaluation may fail.
  bool yeni_belgeyi_bekle(tarayici::sayfa* s = nullptr) {
    // The mark is a property of the old window and goes away with its document, so "complete and
    // unmarked" means the next page is there. Without a call to belgeyi_isaretle() first, the
    // document already shown would satisfy this at once.
    return bekle([&] {
      try {
        return js("document.readyState === 'complete' && !window.__eski_belge", s) == true;
      } catch (const std::exception&) {
        // Counts as "not yet" and the polling goes on; a page that stays broken ends as a timeout
        // instead of an exception.
        return false;
      }
    });
  }

  // Loads the start page with a plain GET, so results shown before are gone afterwards. Tests use
  // it as a reload too: whatever is still there came from storage.
  void ac(tarayici::sayfa* s = nullptr) { (s ? *s : *sayfa_).git(adres(), std::chrono::seconds(20)); }

  // Types the search as a rep does and presses Ara; the answer is waited for.
  void ara(const std::string& sektor, const std::string& yer) {
    // The texts are written into the script as JSON literals, so quotes, backslashes and markup in
    // them stay data; one test searches for a text with double quotes and angle brackets. Setting
    // `value` from a script fires no input event.
    js("document.getElementById('sektor').value = " + json(sektor).dump() +
       "; document.getElementById('il_ilce').value = " + json(yer).dump());
    // The mark goes on before the click. Placed after it, the mark could land on the new document,
    // and the wait below would then never end well.
    belgeyi_isaretle();
    // Taken before the click as the base for the comparison below. The wait asks for exactly one
    // more, so a form posted twice may be noticed as a timeout.
    const size_t once = arama_sayisi();
    sayfa_->tikla(sayfa_->ilkini_bul("button.ara"));
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on and
    // reports its own failures after this one. The two waits are in the order of events: the
    // finder is asked first, the new page arrives later.
    ASSERT_TRUE(bekle([&] { return arama_sayisi() == once + 1; }));
    ASSERT_TRUE(yeni_belgeyi_bekle());
  }

  // Declared before yerel_, which is built with a reference to it and so must be made later and
  // destroyed earlier.
  httplib::Server sunucu_;
  test_destek::yerel_sunucu yerel_{sunucu_};
  fs::path sablon_klasoru_ = DORVEK_SABLONLAR;  // a test may serve its own copy
  // Zero until SetUp binds a port.
  int port_ = 0;
  // Guards aramalar_ and the copy of bulucu_ made inside a search; firmalar_ is outside its reach.
  std::mutex kilit_;
  std::vector<std::pair<std::string, std::string>> aramalar_;
  // The fields follow the table's columns: name, rating, telephone, e-mail, status, map link, with
  // "-" for an unknown value. The three rows differ on purpose: a mobile number, a landline, and
  // neither a telephone nor a web address. Many tests count on three leads and on these names.
  std::vector<scraper::firma_kaydi> firmalar_ = {
      {"Kuaför Ali", "-", "0532 123 45 67", "-", "Potansiyel",
       "https://www.google.com/maps/place/Kuaf%C3%B6r+Ali/@40.99,29.02,17z/data=!4m2!3m1?entry=ttu"},
      {"Berber Mehmet", "-", "0216 555 00 00", "-", "Potansiyel",
       "https://www.google.com/maps/place/Berber+Mehmet/@41.00,29.03,17z"},
      {"Salon Işık", "-", "-", "-", "Potansiyel", "javascript:alert(1)"},
  };
  // When set, the search asks this instead of returning firmalar_.
  std::function<scraper::arama_sonucu(const std::string&, const std::string&)> bulucu_;
  // Atomic because the route's thread raises it while the test thread polls it.
  std::atomic<int> kapatma_sayisi_{0};
  test_destek::surec_gozcusu gozcu_;  // made before the driver, so that it sees all of the browser
  // Declared after the process watcher and before the page, so the page object is destroyed while
  // its driver still exists.
  tarayici::surucu surucu_;
  std::unique_ptr<tarayici::sayfa> sayfa_;
};

// The first half looks at the page while a search would be running, with the post stopped inside
// the page; the second half sends a real search and reads the finished page. The count of searches
// at the end covers both halves, so the stopped posts must not have reached the server.
TEST_F(sayfa_arama, arama_suruyor_gorunur_sonra_tablo_ve_kartlar_gelir) {
  ac();
  EXPECT_EQ(js("document.documentElement.lang"), "tr");
  EXPECT_EQ(js("document.querySelector('label[for=sektor]').textContent"), "Sektör");
  EXPECT_EQ(js("document.querySelector('label[for=il_ilce]').textContent"), "İl / İlçe");
  EXPECT_EQ(js("document.getElementById('sektor').required && document.getElementById('il_ilce').required"),
            true);
  // Before a search the results area says "yok" in its data attribute, and the "nothing found" box
  // is not in the document at all. The box is looked up with `!!` so that a missing element reads
  // as false.
  EXPECT_EQ(js("[document.getElementById('sonuclar').dataset.arama, !!document.getElementById('sonuc-yok')]"),
            json::array({"yok", false}));

  // Chromium answers no command of the page while the form's post waits for
  // its answer, so the test stops that post in the page itself: a listener
  // after the page's own notes whether the page let each submit go.
  js("window.__gonderimler = [];"
     "window.addEventListener('submit', e => { window.__gonderimler.push(!e.defaultPrevented);"
     "                                          e.preventDefault(); })");
  js("document.getElementById('sektor').value = 'kuaför';"
     "document.getElementById('il_ilce').value = 'Kadıköy/İstanbul'");
  sayfa_->tikla(sayfa_->ilkini_bul("button.ara"));
  // Waiting for the page's own clock to show one second fixes the moment at which the progress
  // state is read.
  ASSERT_TRUE(bekle([&] { return js("document.getElementById('gecen-sure').textContent") == "1 sn"; }));
  // Read in one evaluation, so that the values belong to the same instant of a page whose timer
  // keeps running.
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
  EXPECT_THAT(durum["not"].get<std::string>(),
              HasSubstr("Google Haritalar açılıyor; aranan: “kuaför” – “Kadıköy/İstanbul”."));
  // A second submit while the first runs is held back by the page.
  js("document.getElementById('arama-formu').requestSubmit()");
  // The listener notes true for a submit the page let through and false for one the page had
  // cancelled. requestSubmit() is used for the second because the disabled button could no longer
  // be clicked.
  EXPECT_EQ(js("window.__gonderimler"), json::array({true, false}));
  // The listener cancelled the first submit and the page the second, so nothing may have arrived
  // at the finder.
  EXPECT_EQ(arama_sayisi(), 0u);

  // A fresh document drops the listener that cancels submits; without this the real search below
  // would be stopped as well.
  ac();
  ara("kuaför", "Kadıköy/İstanbul");
  EXPECT_EQ(son_arama(), (std::pair<std::string, std::string>{"kuaför", "Kadıköy/İstanbul"}));
  // slice(1, 7) keeps the six data cells of a row: it drops the running number at index 0 and the
  // two cells after the map link, for notes and for the book.
  json sayfa =
      js("({ satirlar: [...document.querySelectorAll('#sonuc-tablosu tbody tr')].map(tr =>"
         "     [...tr.cells].slice(1, 7).map(td => td.textContent.trim())),"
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
  // textContent joins the texts of both links in the telephone cell, hence "0532 123 45
  // 67WhatsApp" for the mobile number. The landline has no such tail, and the javascript: address
  // appears as bare text instead of "Haritada aç".
  const json satirlar = json::array({
      {"Kuaför Ali", "-", "0532 123 45 67WhatsApp", "-", "Potansiyel", "Haritada aç"},
      {"Berber Mehmet", "-", "0216 555 00 00", "-", "Potansiyel", "Haritada aç"},
      {"Salon Işık", "-", "-", "-", "Potansiyel", "javascript:alert(1)"},
  });
  EXPECT_EQ(sayfa["satirlar"], satirlar);
  // The row number is drawn by a CSS counter in a ::before box, so it is not in the cell's text;
  // the computed style gives the counter expression and not the number.
  EXPECT_EQ(sayfa["sira"], "counter(sira)");
  EXPECT_EQ(sayfa["basliklar"], json::array({"#", "Firma Adı", "Puan", "Telefon", "E-posta", "Durum",
                                             "Harita", "Notlar", "Defter"}));
  EXPECT_EQ(sayfa["baslik_hucresi"], 9);  // "Notlar" only on paper
  EXPECT_THAT(sayfa["alt_yazi"].get<std::string>(), HasSubstr("Kadıköy/İstanbul"));
  EXPECT_EQ(sayfa["ozet"], "3 işletme bulundu — Sektör: kuaför, Yer: Kadıköy/İstanbul.");
  // The second card shows a plain "&", which means it was escaped once in the HTML and not twice.
  EXPECT_EQ(sayfa["kartlar"], json::array({{"Kartvizit", "Kabartma Laklı"},
                                           {"Islak Mendil", "Logolu & Alkollü"},
                                           {"Kağıt Bardak", "Çift Katlı"}}));
  EXPECT_EQ(sayfa["oneri_basligi"], "“kuaför” sektörü için önerilen ürünler");
  // The document is new after the answer, so the texts in the form were put back by the page, and
  // the button is usable again.
  EXPECT_EQ(sayfa["sektor"], "kuaför");  // the form comes back after the answer
  EXPECT_EQ(sayfa["yer"], "Kadıköy/İstanbul");
  EXPECT_EQ(sayfa["dugme"], false);

  // And after a reload, which is a plain GET and runs no search again: no
  // results, the texts still there.
  belgeyi_isaretle();
  // Reloading after a post could repeat the post. The counts below show that here it does not: no
  // rows come back and the finder has still been asked once.
  js("location.reload()");
  ASSERT_TRUE(yeni_belgeyi_bekle());
  EXPECT_EQ(
      js("[document.getElementById('sektor').value, document.getElementById('il_ilce').value,"
         " document.querySelectorAll('tr.kayit').length, document.getElementById('sonuc-ozeti').hidden]"),
      json::array({"kuaför", "Kadıköy/İstanbul", 0, true}));
  // One search in the whole test: the one made through ara().
  EXPECT_EQ(arama_sayisi(), 1u);
}

// A Turkish number is shown as it is dialled, in the results and in the
// book; the stored text stays as found.
TEST_F(sayfa_arama, telefon_whatsapp_ve_harita_baglantilari) {
  // One telephone as found, and what the page should make of it: the visible text, the dial link
  // and the WhatsApp link.
  struct durum {
    std::string telefon, gosterilen, tel, whatsapp;  // empty: no such link
  };
  // The three outputs are derived separately. "+90 532 123 45 67" is shown in national form,
  // dialled with its country code and handed to WhatsApp without the plus. "5321234567" stays as
  // found on screen and in its dial link, yet still gets a WhatsApp number with 90 in front.
  const durum durumlar[] = {
      {"0532 123 45 67", "0532 123 45 67", "tel:05321234567", "https://wa.me/905321234567"},
      {"+90 532 123 45 67", "0532 123 45 67", "tel:+905321234567", "https://wa.me/905321234567"},
      {"5321234567", "5321234567", "tel:5321234567", "https://wa.me/905321234567"},
      {"(0555) 987-65-43", "0555 987 65 43", "tel:05559876543", "https://wa.me/905559876543"},
      {"+90 (216) 000-00-00", "0216 000 00 00", "tel:+902160000000", ""},  // a landline: no WhatsApp
      {"+49 151 2345678", "+49 151 2345678", "tel:+491512345678", ""},     // a foreign mobile
      {"13812345678", "13812345678", "tel:13812345678", ""},               // eleven digits, not Turkish
      {"0532 123 45 6", "0532 123 45 6", "tel:0532123456", ""},            // one digit short
      {"-", "-", "", ""},
  };
  // The default rows go, so that the rows on the page line up with `durumlar` by index.
  firmalar_.clear();
  for (const auto& d : durumlar) {
    // The number of rows so far ends the link: 0 for the first, 8 for the ninth. Distinct links
    // and distinct names keep the book from taking two rows for one business.
    firmalar_.push_back({"Firma " + d.telefon, "-", d.telefon, "-", "Potansiyel",
                         "https://www.google.com/maps/place/" + std::to_string(firmalar_.size())});
  }
  // A tenth row with neither number nor web address, checked on its own after the loop through
  // hucreler.back().
  firmalar_.push_back({"Bağlantısız", "-", "-", "-", "Potansiyel", "javascript:alert(1)"});
  ac();
  ara("kuaför", "Kadıköy");
  // A missing link becomes an empty string, the same convention as in `durum`, so both sides
  // compare without a special case. getAttribute gives the address as written in the page, not as
  // resolved by the browser.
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
    // Target and rel are compared only where a link is expected; for a row without one the script
    // returns an empty string.
    if (!d.whatsapp.empty()) {
      EXPECT_EQ(hucreler[i]["wa_hedef"], "_blank|noopener noreferrer");
    }
    EXPECT_EQ(hucreler[i]["metin"], d.gosterilen + (d.whatsapp.empty() ? "" : "WhatsApp")) << d.telefon;
    EXPECT_EQ(hucreler[i]["harita"], "_blank|noopener noreferrer");
  }
  EXPECT_EQ(hucreler.back()["harita"], "");  // not a web address: text only

  // The book opens asynchronously. The button that adds everything is used after this promise has
  // settled, since it appears once the book is open.
  ASSERT_EQ(js("window.dorvek.defter.hazir().then(() => true)"), true);
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] {
    return js("document.querySelectorAll('#defter-satirlari tr').length") == std::size(durumlar) + 1;
  }));
  // Collected by name because the book sorts its rows by change and not in the order of the
  // results. The names are unique, so no entry overwrites another.
  const json defterde =
      js("Object.fromEntries([...document.querySelectorAll('#defter-satirlari tr')].map(tr =>"
         "  [tr.querySelector('.ad').textContent, tr.querySelector('td.telefon a.tel') ?"
         "     tr.querySelector('td.telefon a.tel').textContent : "
         "tr.querySelector('td.telefon').textContent]))");
  for (const auto& d : durumlar) EXPECT_EQ(defterde["Firma " + d.telefon], d.gosterilen) << d.telefon;
}

// The same markup is put in every place a stranger's text can enter: name, telephone, status, link
// and both search boxes. Text that were parsed as HTML would show up as an image element or as a
// script that ran.
TEST_F(sayfa_arama, kayittaki_isaretleme_metin_olarak_kalir) {
  // The image's address cannot load, so if the markup became an element its error handler would
  // set window.__calisti.
  const std::string kotu = "<img src=x onerror=\"window.__calisti=1\">";
  firmalar_ = {{kotu, "-", kotu, "-", kotu, "https://maps.test/" + kotu}};
  ac();
  ara(kotu, kotu);
  // The checks complement each other: no image was built, the handler did not run, and the text is
  // there character for character. Text that had merely been removed would fail the last kind.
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

TEST_F(sayfa_arama, csv_ve_pano_metni_tablolama_kurallarina_uyar) {
  // A sign starts a formula whatever follows it; only the "-" of an empty
  // field stays bare. The Turkish telephone goes out in national grouping.
  firmalar_ = {
      {"Ali \"Usta\"; Kuaför", "-", "+90 532 123 45 67", "-", "Potansiyel", "https://maps.test/a"},
      {"=HYPERLINK(\"http://kotu\")", "@SUM(A1)", "-5", "+cmd", "-x", "\tgizli"},
      {"'tırnaklı", "- boşluklu", "+", "satır\nsonu", "Potansiyel", "https://maps.test/b"},
      {"-2+3+cmd|' /C calc'!A0", "+1+1", "-", "-", "Potansiyel", "-"},
  };
  ac();
  ara("kuaför/berber", "Kadıköy: İstanbul?");
  const std::string csv = js("window.dorvek.sonucCsv()").get<std::string>();
  // Fields are wrapped in quotes with inner quotes doubled, separated by semicolons and ended by
  // CR LF, after a byte-order mark. An apostrophe goes before a leading =, @, +, - or tab, and
  // before a leading apostrophe too, so that "'tırnaklı" becomes "''tırnaklı" and an import can
  // take exactly one away.
  EXPECT_EQ(
      csv,
      "\xEF\xBB\xBF"
      "\"Firma Adı\";\"Puan\";\"Telefon\";\"E-posta\";\"Durum\";\"Harita Bağlantısı\"\r\n"
      "\"Ali \"\"Usta\"\"; Kuaför\";\"-\";\"0532 123 45 67\";\"-\";\"Potansiyel\";\"https://maps.test/a\"\r\n"
      "\"'=HYPERLINK(\"\"http://kotu\"\")\";\"'@SUM(A1)\";\"'-5\";\"'+cmd\";\"'-x\";\"'\tgizli\"\r\n"
      "\"''tırnaklı\";\"'- boşluklu\";\"'+\";\"satır\nsonu\";\"Potansiyel\";\"https://maps.test/b\"\r\n"
      "\"'-2+3+cmd|' /C calc'!A0\";\"'+1+1\";\"-\";\"-\";\"Potansiyel\";\"-\"\r\n");
  // The clipboard form is separated by tabs and quotes a field only when it contains a quote here.
  // Tabs and line breaks inside a field turn into spaces. The guard is decided first: "\tgizli"
  // comes out as an apostrophe, a space and the word, although its tab is gone.
  EXPECT_EQ(js("window.dorvek.sonucTsv()").get<std::string>(),
            "Firma Adı\tPuan\tTelefon\tE-posta\tDurum\tHarita Bağlantısı\r\n"
            "\"Ali \"\"Usta\"\"; Kuaför\"\t-\t0532 123 45 67\t-\tPotansiyel\thttps://maps.test/a\r\n"
            "\"'=HYPERLINK(\"\"http://kotu\"\")\"\t'@SUM(A1)\t'-5\t'+cmd\t'-x\t' gizli\r\n"
            "''tırnaklı\t'- boşluklu\t'+\tsatır sonu\tPotansiyel\thttps://maps.test/b\r\n"
            "'-2+3+cmd|' /C calc'!A0\t'+1+1\t-\t-\tPotansiyel\t-\r\n");
  // The table on the page keeps the text as found.
  EXPECT_EQ(js("document.querySelector('tr.kayit').dataset.telefon"), "+90 532 123 45 67");
  const std::string ad = js("window.dorvek.sonucDosyaAdi()").get<std::string>();
  // The characters "/", ":" and "?" each become "_". So "kuaför/berber" gives "kuaför_berber",
  // "Kadıköy: İstanbul?" gives "Kadıköy_ İstanbul_", and one more underscore joins the date that
  // begins with 20.
  EXPECT_THAT(ad, StartsWith("dorvek_kuaför_berber_Kadıköy_ İstanbul__20"));
  EXPECT_THAT(ad, testing::EndsWith(".csv"));

  // The button's download holds the same bytes.
  test_destek::gecici_klasor indirilenler{"dorvek_sayfa_indir_"};
  // Downloads are sent to a temporary folder by a browser command, without a dialog. The folder is
  // removed with `indirilenler`, so the file is read before the test ends.
  sayfa_->komut("Page.setDownloadBehavior",
                json({{"behavior", "allow"}, {"downloadPath", indirilenler.yol().string()}}).dump());
  sayfa_->tikla(sayfa_->ilkini_bul("#csv-indir"));
  // The name holds Turkish letters in UTF-8, which u8path turns into the platform's own form.
  const fs::path dosya = indirilenler.yol() / fs::u8path(ad);
  // The file may exist before it is complete, so the wait also asks for the final size. csv.size()
  // counts bytes, the byte-order mark included.
  ASSERT_TRUE(bekle([&] { return fs::exists(dosya) && fs::file_size(dosya) == csv.size(); })) << dosya;
  std::ifstream okunan(dosya, std::ios::binary);
  // Binary reading keeps the CR LF pairs as they are, so the comparison is byte for byte.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(okunan)), std::istreambuf_iterator<char>()), csv);
  EXPECT_THAT(js("document.getElementById('sonuc-mesaji').textContent").get<std::string>(),
              HasSubstr("indirildi"));
}

// A finished search with an empty list is a result of its own: the page shows the "nothing found"
// box with advice and hides the table and its tools.
TEST_F(sayfa_arama, isletme_bulamayan_arama_bunu_soyler_ve_baska_deneme_onerir) {
  firmalar_.clear();
  ac();
  EXPECT_EQ(js("getComputedStyle(document.querySelector('.arama-yok')).display"), "block");
  ara("kuafor", "Kadıköy");
  // After a search the "no search yet" hint is expected to be out of the document, so the script
  // returns 'none' for a missing element instead of asking for its style, which would throw.
  json s =
      js("({ yok: getComputedStyle(document.getElementById('sonuc-yok')).display,"
         "   yapilmadi: document.querySelector('.arama-yok') ? 'var' : 'none',"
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

// The real finder against the stand-in Google: the page says how each
// search ended, and only the genuine zero gives the advice to try another
// spelling. Results, progress and the form's texts behave alike in all.
TEST_F(sayfa_arama, her_arama_sonucu_sayfada_kendi_durumuyla_gorunur) {
  // A local site that plays the part of Google; paths added to its address choose a blocked or a
  // consent page.
  test_destek::deneme_sitesi site;
  // Gives a port for the case in which the site cannot be reached.
  test_destek::kapali_port kapali;
  // One way a search can end and what the page must show for it. `site` and `tarayici` shape the
  // ending, `yer` picks the list that the local site serves, and the remaining fields are
  // expectations.
  struct durum {
    const char* ad;
    std::string site;
    fs::path tarayici;
    const char* yer;
    const char* arama;  // data-arama
    std::string mesaj;  // the failure's message; empty: none shown
    int satir;          // result rows
    std::string ozet_basi;
  };
  const fs::path chromium = test_destek::chromium_yolu();
  const std::string ulasilamadi =
      "Arama yapılamadı: Google Maps'e ulaşılamadı. İnternet bağlantınızı denetleyin, sonra yeniden arayın.";
  // Both kinds of failure are here: of the site (blocked, unreachable, consent page not passed)
  // and of the machine (no browser at that path). All of them must read "hata", while an empty
  // list reads "bos", because only that one really says something about the search terms.
  const durum durumlar[] = {
      {"bulundu", site.adres(), chromium, "onbes", "tamam", "", 15, "15 işletme bulundu"},
      {"tek işletme", site.adres(), chromium, "tek", "tamam", "", 1, "1 işletme bulundu"},
      {"bulunamadı", site.adres(), chromium, "hicbiri", "bos", "", 0, "İşletme bulunamadı"},
      {"engellendi", site.adres() + "/engel", chromium, "liste", "hata",
       "Arama yapılamadı: Google bu bilgisayardan yapılan aramaları geçici olarak durdurdu.", 0,
       "Arama yapılamadı"},
      {"ulaşılamadı", "http://127.0.0.1:" + std::to_string(kapali.port()), chromium, "liste", "hata",
       ulasilamadi, 0, "Arama yapılamadı"},
      {"tarayıcı yok", site.adres(), "/yok/chrome", "liste", "hata",
       std::string("Arama yapılamadı: Chromium bulunamadı. ") + platform::tarayici_kurulum_ogudu(), 0,
       "Arama yapılamadı"},
      {"onay geçilemedi", site.adres() + "/onay-dongu", chromium, "liste", "hata",
       "Arama yapılamadı: Google'ın çerez onayı sayfası geçilemedi.", 0, "Arama yapılamadı"},
  };
  for (const durum& d : durumlar) {
    // Adds the case's name to a failure inside the loop, where the line number alone would not
    // tell the cases apart.
    SCOPED_TRACE(d.ad);
    // `d` is captured by reference. That holds because ara() returns after the answer page has
    // loaded, within the same turn of the loop, and the next turn sets a new finder before it
    // searches.
    bulucu_ = [&d](const std::string& sektor, const std::string& lokasyon) {
      scraper::tarama_ayarlari a;
      a.site_adresi = d.site;
      a.tarayici_yolu = d.tarayici;
      // The waits are cut short because the site is local; a case that has to time out still ends
      // well inside the 20 s that ara() waits.
      a.ilk_bekleme = std::chrono::milliseconds(1000);
      a.tiklama_beklemesi = std::chrono::milliseconds(0);
      a.gezinme_zaman_asimi = std::chrono::seconds(10);
      a.onay_sunucusu_on_eki = "consent.localhost";
      return scraper::isletme_ara(sektor, lokasyon, a);
    };
    ac();
    {
      // Lives in its own block so that the console is captured during the search alone and is
      // restored before the page is checked.
      test_destek::konsol_yakalayici konsol;
      ara("kuaför", d.yer);
      const std::string satirlar = konsol.metin();
      // The console tells the failure as it always did.
      EXPECT_EQ(satirlar.find("KRİTİK HATA: ") != std::string::npos, d.mesaj != "") << satirlar;
    }
    // `element && element.textContent` gives null when the element is missing, which arrives here
    // as a JSON null; that is how "no message" is told from an empty one.
    json s = js(
        "({ arama: document.getElementById('sonuclar').dataset.arama,"
        "   mesaj: document.getElementById('arama-hatasi') && "
        "document.getElementById('arama-hatasi').textContent,"
        "   uyari: document.getElementById('arama-hatasi') && document.getElementById('arama-hatasi').role,"
        "   bos: !!document.getElementById('sonuc-yok'), yapilmadi: !!document.querySelector('.arama-yok'),"
        "   satir: document.querySelectorAll('tr.kayit').length,"
        "   araclar: document.getElementById('sonuc-araclari').hidden,"
        "   ozet: document.getElementById('sonuc-ozeti').textContent,"
        "   ilerleme: document.getElementById('ilerleme').hidden,"
        "   dugme: document.querySelector('button.ara').disabled,"
        "   sektor: document.getElementById('sektor').value, yer: document.getElementById('il_ilce').value,"
        "   oneriler: document.querySelectorAll('#oneriler li').length })");
    EXPECT_EQ(s["arama"], d.arama);
    if (d.mesaj.empty()) {
      EXPECT_EQ(s["mesaj"], nullptr);
    } else {
      // Compared by its beginning, so that details the page adds after the message do not matter.
      EXPECT_THAT(s["mesaj"].get<std::string>(), StartsWith(d.mesaj));
      EXPECT_EQ(s["uyari"], "alert");
    }
    // The advice box may appear for "bos" and for no other ending; a failure must not suggest that
    // the spelling was at fault.
    EXPECT_EQ(s["bos"], std::string(d.arama) == "bos");
    EXPECT_EQ(s["yapilmadi"], false);
    EXPECT_EQ(s["satir"], d.satir);
    EXPECT_EQ(s["araclar"], d.satir == 0);
    // Put together from the case: for the first one "15 işletme bulundu — Sektör: kuaför, Yer:
    // onbes."
    EXPECT_EQ(s["ozet"], d.ozet_basi + " — Sektör: kuaför, Yer: " + d.yer + ".");
    EXPECT_EQ(s["ilerleme"], true);
    EXPECT_EQ(s["dugme"], false);
    EXPECT_EQ(s["sektor"], "kuaför");
    EXPECT_EQ(s["yer"], d.yer);
    // The suggestions depend on the sector and not on the finder, so three cards appear after a
    // failed search as well.
    EXPECT_EQ(s["oneriler"], 3);
  }
}

// Every Turkish form of a telephone goes out in national grouping; any
// other as found, guarded when it begins with a sign.
TEST_F(sayfa_arama, disa_aktarilan_turk_telefonu_ulusal_gruplamayla_yazilir) {
  // A telephone as found, and the cell that both export formats should carry for it.
  struct durum {
    const char* telefon;
    const char* hucre;  // the CSV cell
  };
  // Spaces of several kinds, tabs, hyphens and brackets do not count as part of a number, and 0,
  // 90, +90 and 0090 lead to the same national form. Seven digits beginning with 444 are grouped
  // 3-1-3. One digit too many or too few, or ten digits without a prefix, leaves the text as it
  // was, with an apostrophe if it starts with a plus.
  const durum durumlar[] = {
      {"05321234567", "0532 123 45 67"},
      {"0532 123 45 67", "0532 123 45 67"},
      {"+905321234567", "0532 123 45 67"},
      {"+90 532 123 45 67", "0532 123 45 67"},
      {"905551112233", "0555 111 22 33"},
      {"90 216 123 45 67", "0216 123 45 67"},
      {"02161234567", "0216 123 45 67"},
      {"\u00A00216\u202F123 45\t67 ", "0216 123 45 67"},
      {"4440444", "444 0 444"},
      {"444 04 44", "444 0 444"},
      {"+90 (532) 000-00-00", "0532 000 00 00"},
      {"0532-123-45-67", "0532 123 45 67"},
      {"(0216) 555 01 01", "0216 555 01 01"},
      {"0090 532 123 45 67", "0532 123 45 67"},
      {"+49 151 2345678", "'+49 151 2345678"},
      {"+44 20 7946 0000", "'+44 20 7946 0000"},
      {"+90 532 123 45 678", "'+90 532 123 45 678"},
      {"13812345678", "13812345678"},
      {"5321234567", "5321234567"},
      {"0532 123 45 6", "0532 123 45 6"},
      {"4441234 dahili 5", "4441234 dahili 5"},
      {"-", "-"},
  };
  firmalar_.clear();
  for (const durum& d : durumlar) {
    // The name, rating and link are the same in each row, since this test reads the telephone
    // column alone.
    firmalar_.push_back({"Firma", "-", d.telefon, "-", "Potansiyel", "-"});
  }
  ac();
  ara("kuaför", "Kadıköy");
  // slice(1, -1) on the lines drops the heading and the empty piece after the last CR LF; on the
  // cell it drops the quotes. A plain split on ";" is enough because none of these fields contains
  // a semicolon or a line break.
  const json hucreler =
      js("window.dorvek.sonucCsv().replace(/^\\uFEFF/, '').split('\\r\\n').slice(1, -1)"
         "  .map(s => s.split(';')[2].slice(1, -1))");
  const json tsv = js("window.dorvek.sonucTsv().split('\\r\\n').slice(1, -1).map(s => s.split('\\t')[2])");
  const json sayfada = js("[...document.querySelectorAll('tr.kayit')].map(tr => tr.dataset.telefon)");
  ASSERT_EQ(hucreler.size(), std::size(durumlar));
  ASSERT_EQ(tsv.size(), std::size(durumlar));
  for (size_t i = 0; i < std::size(durumlar); ++i) {
    EXPECT_EQ(hucreler[i], durumlar[i].hucre) << durumlar[i].telefon;
    EXPECT_EQ(tsv[i], durumlar[i].hucre) << durumlar[i].telefon;
    // The data attribute still has the found text, so the grouping happens at export and does not
    // alter the record.
    EXPECT_EQ(sayfada[i], durumlar[i].telefon);  // the page keeps it as found
  }
}

// The screen is narrowed after the book has been filled, so both the results and the book's rows
// are measured at phone width.
TEST_F(sayfa_arama, telefon_ekranina_sigar) {
  ac();
  ara("kuaför", "Kadıköy");
  ASSERT_EQ(js("window.dorvek.defter.hazir().then(() => true)"), true);
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));  // the book's rows must fit too
  ASSERT_TRUE(bekle([&] { return js("document.querySelectorAll('#defter-satirlari tr').length") == 3; }));
  sayfa_->komut("Emulation.setDeviceMetricsOverride",
                R"({"width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": true})");
  // A scrollWidth above the screen's width would mean that something makes the whole page scroll
  // sideways.
  EXPECT_EQ(js("document.documentElement.scrollWidth <= 360"), true);
  // The record's fields stay labelled once the header row is out of sight.
  EXPECT_EQ(js("getComputedStyle(document.querySelector('tr.kayit td.firma'), '::before').content"),
            "\"Firma Adı: \"");
}

// Sends real Tab keys through the browser, so its own focus order and focus styles decide; calling
// focus() on elements would show neither.
TEST_F(sayfa_arama, klavye_formu_sirayla_ve_gorunur_odakla_dolasir) {
  ac();
  ara("kuaför", "Kadıköy");
  // "Tümünü deftere ekle" shows once the book has opened.
  ASSERT_EQ(js("window.dorvek.defter.hazir().then(() => true)"), true);
  // Presses Tab once and describes where the focus landed: id, else class, else text, followed by
  // the outline's style and width. Key down and key up are sent as a pair, as one press of the
  // key.
  auto tab = [&] {
    for (const char* tur : {"rawKeyDown", "keyUp"}) {
      sayfa_->komut(
          "Input.dispatchKeyEvent",
          json({{"type", tur}, {"key", "Tab"}, {"code", "Tab"}, {"windowsVirtualKeyCode", 9}}).dump());
    }
    return js(
        "(() => { const e = document.activeElement, s = getComputedStyle(e);"
        "  return (e.id || e.className || e.textContent) + ' ' + s.outlineStyle + ' ' + s.outlineWidth; "
        "})()");
  };
  // The starting point. The first Tab after it must move to the place field, so the sector field
  // itself is not in the list below.
  js("document.getElementById('sektor').focus()");
  EXPECT_EQ(tab(), "il_ilce solid 3px");
  EXPECT_EQ(tab(), "ara solid 3px");
  EXPECT_EQ(tab(), "csv-indir solid 3px");
  EXPECT_EQ(tab(), "tabloyu-kopyala solid 3px");
  EXPECT_EQ(tab(), "yazdir solid 3px");
  EXPECT_EQ(tab(), "tumunu-ekle solid 3px");
  // The telephone link has no id, so the lambda falls back to its class names.
  EXPECT_EQ(tab(), "tel bolunmez solid 3px");  // then the first business's links
}

// Switches the loaded page to print styles and checks what is drawn; no paper or file is involved
// here.
TEST_F(sayfa_arama, arama_ve_tarihle_bir_arama_listesi_yazdirir) {
  ac();
  ara("kuaför", "Kadıköy");
  sayfa_->komut("Emulation.setEmulatedMedia", R"({"media": "print"})");
  // An element counts as shown when it has at least one box. That also catches elements hidden
  // through a parent, for which their own display value would still look normal.
  json s = js(
      "(() => { const g = e => e.getClientRects().length > 0;"
      "  return { form: g(document.getElementById('arama-formu')), dugmeler: [...document.querySelectorAll("
      "    'button')].filter(g).length, tablo: g(document.getElementById('sonuc-tablosu')),"
      "    satir: [...document.querySelectorAll('tr.kayit')].filter(g).length, defter: "
      "    g(document.getElementById('defter')), bilgi: document.getElementById('yazdirma-bilgi'),"
      "    bilgi_gorunur: g(document.getElementById('yazdirma-bilgi')) }; })()");
  EXPECT_EQ(s["form"], false);
  EXPECT_EQ(s["dugmeler"], 0);
  EXPECT_EQ(s["tablo"], true);
  EXPECT_EQ(s["satir"], 3);
  EXPECT_EQ(s["defter"], false);
  EXPECT_EQ(s["bilgi_gorunur"], true);
  const std::string bilgi = js("document.getElementById('yazdirma-bilgi').textContent").get<std::string>();
  EXPECT_THAT(bilgi, HasSubstr("Arama: “kuaför” · Kadıköy"));
  // MatchesRegex has to match the whole text, hence the ".*" at both ends. The date is checked for
  // its form, day, month and year, and not for its value.
  EXPECT_THAT(bilgi, testing::MatchesRegex(".*Tarih: [0-9]{2}\\.[0-9]{2}\\.[0-9]{4} .*"));
}

// The dialog answers itself twice in different ways: first the driver refuses it, then the page's
// confirm is replaced by one that agrees.
TEST_F(sayfa_arama, kapatma_once_sorar_sonra_programin_kapandigini_gosterir) {
  ac();
  // The driver answers "no" to the question, as a rep who changed their mind.
  sayfa_->tikla(sayfa_->ilkini_bul("button.kapat"));
  // A fixed pause, because nothing happening cannot be waited for. A close request sent in spite
  // of the refusal would have this long to arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(kapatma_sayisi_.load(), 0);
  EXPECT_EQ(js("document.getElementById('kapandi').hidden"), true);

  // Replaces the question for this document only; a page loaded later has the browser's own
  // confirm again.
  js("window.confirm = () => true");
  sayfa_->tikla(sayfa_->ilkini_bul("button.kapat"));
  ASSERT_TRUE(bekle([&] { return kapatma_sayisi_.load() == 1; }));
  ASSERT_TRUE(bekle([&] { return js("document.getElementById('kapandi').hidden") == false; }));
  // The expression gives the id of the focused element only if the content is hidden, and false
  // otherwise, so one comparison covers both.
  EXPECT_EQ(js("document.getElementById('icerik').hidden && document.activeElement.id"), "kapandi-basligi");
}

// The form and the close button have to work as plain HTML. After scripts are switched off the
// test finds elements through the driver and does not call js().
TEST_F(sayfa_arama, betikler_kapaliyken_form_arar_ve_kapatma_dugmesi_kapatir) {
  // Sent before the page is opened, so that none of its scripts has run when the form is used.
  sayfa_->komut("Emulation.setScriptExecutionDisabled", R"({"value": true})");
  ac();
  // Clicking puts the caret in the box and the text is inserted as typing would do it, since a
  // script cannot set the values here.
  for (const auto& [kutu, metin] : {std::pair{"#sektor", "eczane"}, std::pair{"#il_ilce", "Çankaya"}}) {
    sayfa_->tikla(sayfa_->ilkini_bul(kutu));
    sayfa_->komut("Input.insertText", json({{"text", metin}}).dump());
  }
  sayfa_->tikla(sayfa_->ilkini_bul("button.ara"));
  ASSERT_TRUE(bekle([&] { return arama_sayisi() == 1; }));
  EXPECT_EQ(son_arama(), (std::pair<std::string, std::string>{"eczane", "Çankaya"}));
  ASSERT_TRUE(bekle([&] { return sayfa_->hepsini_bul("tr.kayit").size() == 3; }));
  EXPECT_EQ(sayfa_->hepsini_bul("#oneriler li").size(), 3u);

  // A single click is enough: the question before closing belongs to the page's script, which does
  // not run.
  sayfa_->tikla(sayfa_->ilkini_bul("button.kapat"));
  EXPECT_TRUE(bekle([&] { return kapatma_sayisi_.load() == 1; }));
}

}  // namespace

// The lead book: kept in the browser profile's IndexedDB for the page's
// origin, so a tab, a reload and a second tab of one browser share it.
class sayfa_defter : public sayfa_arama {
 protected:
  // Waits for the book's own promise. It settles also when the database cannot be opened, as the
  // private-window case shows, so it means "the book has been tried" and not "the book works".
  void defter_hazir(tarayici::sayfa* s = nullptr) {
    ASSERT_EQ(js("window.dorvek.defter.hazir().then(() => true)", s), true);
  }

  // Writes leads 0 to `adet` - 1 straight into the book's store, in parts of
  // 10,000, each a command that a loaded machine answers in time. `yaz` is a
  // script that puts lead `i` into the store `d`; `t0` is 1 January 2026.
  void adaylari_dogrudan_yaz(int adet, const std::string& yaz) {
    // With 60,000 leads this makes six commands, each with its own transaction.
    constexpr int PARCA = 10000;
    // The end of a part is the smaller of `adet` and the next step, so the last part may be short
    // and no lead beyond the count is written.
    for (int bas = 0; bas < adet; bas += PARCA) {
      // The promise is resolved when the transaction completes, which is later than the last put
      // and means that the data is stored. An aborted transaction rejects it, and js() throws. The
      // connection is closed so that it cannot block a later upgrade or deletion of the database.
      ASSERT_EQ(js("new Promise((tamam, red) => { const r = indexedDB.open('dorvek-defter');"
                   "  r.onsuccess = () => { const tx = r.result.transaction('adaylar', 'readwrite'),"
                   "    d = tx.objectStore('adaylar'); const t0 = Date.parse('2026-01-01T00:00:00.000Z');"
                   "  for (let i = " +
                   std::to_string(bas) + "; i < " + std::to_string(std::min(adet, bas + PARCA)) +
                   "; i++) { " + yaz +
                   " }"
                   "  tx.oncomplete = () => { r.result.close(); tamam(true); }; tx.onabort = () => "
                   "red(tx.error); }; "
                   "})"),
                true);
    }
  }

  // What the database holds, read past the page: [key, value] pairs.
  json kayitlar(tarayici::sayfa* s = nullptr) {
    // Keys and values are requested in one transaction, so no write can fall between them and the
    // two lists match by index. IndexedDB returns keys in ascending order, which lets tests
    // compare two readings as a whole.
    return js(
        "new Promise((tamam, red) => { const r = indexedDB.open('dorvek-defter');"
        "  r.onerror = () => red(r.error); r.onsuccess = () => {"
        "    const tx = r.result.transaction('adaylar'), d = tx.objectStore('adaylar');"
        "    const k = d.getAllKeys(), v = d.getAll();"
        "    tx.oncomplete = () => { r.result.close(); tamam(k.result.map((x, i) => [x, v.result[i]])); }; "
        "}; })",
        s);
  }

  // The rows in the order shown, which is itself checked by some tests. `kaydedilmedi` comes from
  // the row's class and tells whether the page marks the row as not saved.
  json defter_satirlari(tarayici::sayfa* s = nullptr) {
    return js(
        "[...document.querySelectorAll('#defter-satirlari tr')].map(tr => ({"
        "  ad: tr.querySelector('.ad').textContent, durum: tr.querySelector('select').value,"
        "  not: tr.querySelector('textarea').value, tel: tr.querySelector('td.telefon').textContent,"
        "  kaydedilmedi: tr.classList.contains('kaydedilmemis') }))",
        s);
  }

  json isaretler() {
    // One entry per result row: the mark's text if it is visible, "ekle" if the button is, and "?"
    // if neither is. The index is that of the result.
    return js(
        "[...document.querySelectorAll('#sonuc-tablosu tr.kayit td.eylem')].map(td =>"
        "  td.querySelector('.isaret').hidden ? (td.querySelector('button').hidden ? '?' : 'ekle')"
        "                                      : td.querySelector('.isaret').textContent)");
  }

  // Sets a lead's status as the rep does: picks it in the row's list.
  void durum_sec(const std::string& ad, const std::string& durum, tarayici::sayfa* s = nullptr) {
    // A script that sets a list's value fires no event, so the change event that the page listens
    // for is sent by hand. The focus goes there first, as it would with a rep at the list.
    js("(() => { const tr = [...document.querySelectorAll('#defter-satirlari tr')].find(tr =>"
       "  tr.querySelector('.ad').textContent === " +
           json(ad).dump() + "); const sec = tr.querySelector('select'); sec.focus(); sec.value = " +
           json(durum).dump() + "; sec.dispatchEvent(new Event('change')); })()",
       s);
  }

  // Types into a lead's note as the rep does: click, then keystrokes' text.
  void not_yaz(const std::string& ad, const std::string& metin, tarayici::sayfa* s = nullptr) {
    tarayici::sayfa& p = s ? *s : *sayfa_;
    // The row is found by name in the page and then addressed by position in the driver's list;
    // both use the same row order. No wait lies between them, so the order should be settled when
    // this is called.
    const int sira = js("[...document.querySelectorAll('#defter-satirlari tr')].findIndex(tr =>"
                        "  tr.querySelector('.ad').textContent === " +
                            json(ad).dump() + ")",
                        s)
                         .get<int>();
    // findIndex gives -1 for a name that is not in the book, and .at() would then be asked for an
    // impossible index.
    ASSERT_GE(sira, 0) << ad;
    p.tikla(p.hepsini_bul("#defter-satirlari tr textarea").at(sira));
    // Inserted at the caret, not as a replacement; in these tests the note is empty before.
    p.komut("Input.insertText", json({{"text", metin}}).dump());
  }

  // Takes the pairs that kayitlar() returns, so a test can read several fields from one snapshot.
  // A missing field gives an empty text and a missing lead gives "<yok>", so the two are not
  // confused.
  std::string lead_alani(const json& kayit_listesi, const std::string& ad, const std::string& alan) {
    for (const auto& c : kayit_listesi) {
      // Unreadable records may be numbers or objects of another shape; is_object() skips the
      // former, for which value() would throw. Fields are read as text, so a numeric one such as
      // takip_sirasi cannot be asked for here.
      if (c[1].is_object() && c[1].value("firma_adi", "") == ad) return c[1].value(alan, "");
    }
    return "<yok>";
  }

  void dosya_sec(const fs::path& yol, tarayici::sayfa* s = nullptr) {
    tarayici::sayfa& p = s ? *s : *sayfa_;
    // Puts the path into the file input through a browser command, which needs no file dialog. The
    // page then handles the file as if it had been chosen.
    p.komut(
        "DOM.setFileInputFiles",
        json({{"files", {yol.string()}}, {"objectId", p.ilkini_bul("#defter-dosya").nesne_kimligi}}).dump());
  }

  // The file with that extension once Chromium has finished the download
  // (it writes to a .crdownload file and renames it at the end); empty when
  // none comes.
  static fs::path indirilen(const fs::path& klasor, const std::string& uzanti) {
    // Empty until a file is found; it is also what the caller gets on timeout, so callers check
    // for an empty path.
    fs::path bulunan;
    // The result of the wait is not used, because the returned path says the same thing.
    bekle([&] {
      bool suruyor = false;
      // Cleared in every round, since a partial file seen earlier may have been renamed in the
      // meantime.
      bulunan.clear();
      for (const auto& d : fs::directory_iterator(klasor)) {
        if (d.path().extension() == ".crdownload") suruyor = true;
        if (d.path().extension() == uzanti) bulunan = d.path();
      }
      // A .crdownload file of another download in the same folder holds this back too. If the
      // folder already has a finished file with the extension, that one is returned, which is why
      // one test deletes the first calendar file before asking for the second.
      return !suruyor && !bulunan.empty();
    });
    return bulunan;
  }

  // The unreadable records as listed: key and value, without the button.
  json bozuk_listesi() {
    // Key and value are joined without a separator, so the record 42 under "garip" reads
    // "garip42".
    return js(
        "[...document.querySelectorAll('#bozuk-listesi li')].map(li =>"
        "  li.querySelector('strong').textContent + li.querySelector('.bozuk').textContent)");
  }

  json defter_mesaji(tarayici::sayfa* s = nullptr) {
    return js("document.getElementById('defter-mesaji').textContent", s);
  }
};

// Follows one business through two searches. What makes two listings the same lead is the key: the
// place part of the map link, or the name and telephone when there is no map page.
TEST_F(sayfa_defter, biri_ve_hepsi_eklenir_baska_aramadaki_ayni_isletme_tek_isaretli_adaydir) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  EXPECT_EQ(isaretler(), json::array({"ekle", "ekle", "ekle"}));
  // The buttons are listed in row order and index 0 is the first result.
  sayfa_->tikla(sayfa_->hepsini_bul("#sonuc-tablosu td.eylem button.ekle").at(0));
  ASSERT_TRUE(bekle([&] { return isaretler()[0] == "Defterde: Potansiyel"; }));
  json k = kayitlar();
  ASSERT_EQ(k.size(), 1u);
  // The key is the link's path, decoded, up to the place and coordinates; the data part and the
  // query are left out. So "Kuaf%C3%B6r+Ali" becomes "Kuaför Ali", and another search's link for
  // the same place leads to the same key.
  EXPECT_EQ(k[0][0], "yer:/maps/place/Kuaför Ali/@40.99,29.02,17z");
  const json& aday = k[0][1];
  EXPECT_EQ(aday["firma_adi"], "Kuaför Ali");
  EXPECT_EQ(aday["telefon"], "0532 123 45 67");
  EXPECT_EQ(aday["puan"], "-");
  EXPECT_EQ(aday["mail"], "-");
  EXPECT_EQ(aday["durum"], "Potansiyel");
  EXPECT_EQ(aday["link"], firmalar_[0].link);
  EXPECT_EQ(aday["sektor"], "kuaför");
  EXPECT_EQ(aday["il_ilce"], "Kadıköy");
  EXPECT_EQ(aday["not"], "");
  // A new lead has the same time in both fields; the later tests tell a changed lead by the second
  // one moving on.
  EXPECT_EQ(aday["eklenme"], aday["degisim"]);

  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  // Three and not four: the first lead was there already and is met by its key instead of being
  // added again.
  ASSERT_TRUE(bekle([&] { return kayitlar().size() == 3; }));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  EXPECT_EQ(js("document.getElementById('sonuc-mesaji').textContent"),
            "2 aday deftere eklendi, 1 aday zaten defterdeydi.");
  EXPECT_EQ(js("document.getElementById('tumunu-ekle').disabled"), true);
  // The name is folded to small letters by Turkish rules and followed by "|" and the digits of the
  // telephone, of which there are none here.
  EXPECT_EQ(kayitlar()[0][0],
            "ad:salon ışık|");  // keys in order: "ad:" before "yer:"  // no map page: name and telephone
  durum_sec("Kuaför Ali", "Arandı");
  // Waits on the database and not on the screen, so that the search below starts from a book that
  // already has the new status.
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "durum") == "Arandı"; }));

  // The next search finds Kuaför Ali again under another query and data
  // part, and Salon Işık again without a link.
  firmalar_ = {
      {"Kuaför Ali", "-", "0532 123 45 67", "-", "Potansiyel",
       "https://www.google.com/maps/place/Kuaf%C3%B6r+Ali/@40.99,29.02,17z/data=!3m9!4b1?hl=tr&entry=x"},
      {"Yeni Salon", "-", "0533 000 00 01", "-", "Potansiyel",
       "https://www.google.com/maps/place/Yeni+Salon/@1,2,17z"},
      {"SALON IŞIK", "-", "-", "-", "Potansiyel", "-"},
  };
  ara("kuaför salonu", "Moda");
  defter_hazir();
  // The marks follow the keys: the changed data part does not hide the first lead, and "SALON
  // IŞIK" folds to the same key as "Salon Işık". The first mark shows the status from the book and
  // not the "Potansiyel" of the new result.
  EXPECT_EQ(isaretler(), json::array({"Defterde: Arandı", "ekle", "Defterde: Potansiyel"}));
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return kayitlar().size() == 4; }));
  // Adding everything again must leave a known lead's status alone; the result carried
  // "Potansiyel".
  EXPECT_EQ(lead_alani(kayitlar(), "Kuaför Ali", "durum"), "Arandı");
  // A lead records the search that first brought it in, so the new one has the second search's
  // words.
  EXPECT_EQ(lead_alani(kayitlar(), "Yeni Salon", "sektor"), "kuaför salonu");
  // The newest change first; the book's links work as the results' do.
  json satirlar = defter_satirlari();
  // Yeni Salon was added last and Kuaför Ali had its status changed before that, which gives this
  // order.
  EXPECT_EQ(satirlar[0]["ad"], "Yeni Salon");
  EXPECT_EQ(satirlar[1]["ad"], "Kuaför Ali");
  EXPECT_EQ(js("[...document.querySelectorAll('#defter-satirlari tr')][1].querySelector('a.whatsapp').href"),
            "https://wa.me/905321234567");

  // Removing asks first; the driver's "no" keeps the lead.
  auto sil = [&] { sayfa_->tikla(sayfa_->hepsini_bul("#defter-satirlari tr button.tehlike").at(1)); };
  sil();
  // The refused question must cause no deletion, and an absence can only be given time to show
  // itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(kayitlar().size(), 4u);
  js("window.confirm = () => true");
  sil();
  ASSERT_TRUE(bekle([&] { return kayitlar().size() == 3; }));
  EXPECT_EQ(lead_alani(kayitlar(), "Kuaför Ali", "durum"), "<yok>");
  EXPECT_EQ(defter_satirlari().size(), 3u);
  // The result row is still on the page and offers its button again, because its key is no longer
  // in the book.
  EXPECT_EQ(isaretler()[0], "ekle");
}

// The same book is read back in three ways: after a reload, after the only tab was closed, and in
// a second tab. Then two tabs change different fields of one lead, and neither may overwrite the
// other's.
TEST_F(sayfa_defter,
       durum_ve_not_yenilemeden_ve_baska_sekmeden_sag_cikar_sekmeler_birbirinin_degisikligini_korur) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  // Kept from before the edits, to compare with the time of change afterwards.
  const std::string eklenme = lead_alani(kayitlar(), "Berber Mehmet", "eklenme");
  durum_sec("Berber Mehmet", "İlgileniyor");
  not_yaz("Berber Mehmet", "Salı 10'da tekrar ara");  // saved as typed, after a pause
  // The note is saved some time after the last keystroke, so the database is polled.
  ASSERT_TRUE(
      bekle([&] { return lead_alani(kayitlar(), "Berber Mehmet", "not") == "Salı 10'da tekrar ara"; }));
  EXPECT_EQ(lead_alani(kayitlar(), "Berber Mehmet", "durum"), "İlgileniyor");
  // The times are ISO texts of one fixed form, so comparing them as strings orders them by time.
  EXPECT_GT(lead_alani(kayitlar(), "Berber Mehmet", "degisim"), eklenme);

  belgeyi_isaretle();
  js("location.reload()");
  ASSERT_TRUE(yeni_belgeyi_bekle());
  defter_hazir();
  json satirlar = defter_satirlari();
  ASSERT_EQ(satirlar.size(), 3u);
  // The edited lead has moved to the top, since the book lists the latest change first.
  EXPECT_EQ(satirlar[0]["ad"], "Berber Mehmet");
  EXPECT_EQ(satirlar[0]["durum"], "İlgileniyor");
  EXPECT_EQ(satirlar[0]["not"], "Salı 10'da tekrar ara");

  // The driver gives every launch a fresh profile, so the nearest it comes
  // to a restart is closing the only tab and opening a new one: the book
  // has no page left open in between.
  sayfa_->komut("Page.close");
  // The old page object is replaced, so js() and the helpers speak to the new tab from here on.
  sayfa_ = std::make_unique<tarayici::sayfa>(surucu_.yeni_sayfa());
  ac();
  defter_hazir();
  EXPECT_EQ(defter_satirlari(), satirlar);

  // A second tab of the same browser profile: the same book, and each tab
  // sees the other's changes as they are made.
  tarayici::sayfa ikinci = surucu_.yeni_sayfa();
  ac(&ikinci);
  defter_hazir(&ikinci);
  EXPECT_EQ(defter_satirlari(&ikinci), satirlar);

  // One tab types a note while the other changes the status of the same lead.
  not_yaz("Kuaför Ali", "Fiyat istedi");
  // The note typed just above may still be waiting for its pause when this status is stored. A tab
  // that wrote its whole copy of the lead would then undo the other tab's field.
  durum_sec("Kuaför Ali", "Teklif verildi", &ikinci);
  // Both fields come from one snapshot; two separate readings could each be right at a different
  // moment.
  ASSERT_TRUE(bekle([&] {
    json k = kayitlar();
    return lead_alani(k, "Kuaför Ali", "not") == "Fiyat istedi" &&
           lead_alani(k, "Kuaför Ali", "durum") == "Teklif verildi";
  }));
  auto satir = [&](tarayici::sayfa* s) {
    for (const auto& r : defter_satirlari(s))
      if (r["ad"] == "Kuaför Ali") return r;
    // A missing row gives a null JSON value. Reading a field of it gives null again, which is
    // unequal to the text expected, so the wait simply continues.
    return json();
  };
  EXPECT_TRUE(bekle([&] { return satir(nullptr)["durum"] == "Teklif verildi"; }));
  EXPECT_TRUE(bekle([&] { return satir(&ikinci)["not"] == "Fiyat istedi"; }));
  EXPECT_EQ(satir(nullptr)["not"], "Fiyat istedi");
}

TEST_F(sayfa_defter, duruma_ve_turkce_katlanan_metne_gore_suzer) {
  firmalar_ = {
      {"İSTANBUL Kuaför", "-", "0532 111 22 33", "-", "Potansiyel", "https://maps.test/maps/place/A/@1,1,1z"},
      {"Işık Berber", "-", "0216 444 55 66", "-", "Potansiyel", "https://maps.test/maps/place/B/@1,1,1z"},
      {"Çağla Salon", "-", "-", "-", "Potansiyel", "https://maps.test/maps/place/C/@1,1,1z"},
  };
  ac();
  ara("kuaför", "Üsküdar");
  defter_hazir();
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  durum_sec("Işık Berber", "Arandı");
  durum_sec("Çağla Salon", "Arandı");
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Çağla Salon", "durum") == "Arandı"; }));
  not_yaz("İSTANBUL Kuaför", "Şubede İlker Bey");
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "İSTANBUL Kuaför", "not") == "Şubede İlker Bey"; }));

  // Each status is listed with its count, zeros included, and in a fixed order.
  EXPECT_EQ(js("[...document.querySelectorAll('#defter-sayilari li')].map(li => li.textContent)"),
            json::array({"Potansiyel: 1", "Arandı: 2", "İlgileniyor: 0", "Teklif verildi: 0", "Müşteri: 0",
                         "Olumsuz: 0"}));
  // Sets both filters, sends the events the page listens for and reads the rows straight away, so
  // the filtering is expected to be done when the events return.
  auto suz = [&](const std::string& metin, const std::string& durum) {
    js("(() => { const a = document.getElementById('defter-ara'), d = "
       "document.getElementById('defter-durum');"
       "  d.value = " +
       json(durum).dump() + "; d.dispatchEvent(new Event('change')); a.value = " + json(metin).dump() +
       "; a.dispatchEvent(new Event('input')); })()");
    std::vector<std::string> adlar;
    for (const auto& r : defter_satirlari()) adlar.push_back(r["ad"]);
    // The sort compares bytes, so names that begin with a Turkish letter come after the one with a
    // plain I. The expected lists below are in that order.
    std::sort(adlar.begin(), adlar.end());
    return adlar;
  };
  using v = std::vector<std::string>;
  EXPECT_EQ(suz("istanbul", ""), v{"İSTANBUL Kuaför"});
  EXPECT_EQ(suz("ıstanbul", ""), v{});  // I is ı and İ is i, never the other way round
  EXPECT_EQ(suz("IŞIK", ""), v{"Işık Berber"});
  // "işik" has a dotted i where the name has ı, so it must not match even though the words look
  // alike.
  EXPECT_EQ(suz("işik", ""), v{});
  EXPECT_EQ(suz("ÇAĞLA", ""), v{"Çağla Salon"});
  EXPECT_EQ(suz("ilker", ""), v{"İSTANBUL Kuaför"});  // the note
  // The digits are compared without their separators: 02164445 is the beginning of 02164445566.
  EXPECT_EQ(suz("02164445", ""), v{"Işık Berber"});   // the telephone without its spaces
  EXPECT_EQ(suz("üsküdar", ""), (v{"Işık Berber", "Çağla Salon", "İSTANBUL Kuaför"}));  // the place
  EXPECT_EQ(suz("", "Arandı"), (v{"Işık Berber", "Çağla Salon"}));
  // Both conditions have to hold: two leads are "Arandı" and one of them is a salon.
  EXPECT_EQ(suz("salon", "Arandı"), v{"Çağla Salon"});
  EXPECT_EQ(suz("salon", "Potansiyel"), v{});
  EXPECT_EQ(suz("", ""), (v{"Işık Berber", "Çağla Salon", "İSTANBUL Kuaför"}));
}

// Fills a lead's follow-up in its row as the rep does (the fields appear
// once the follow-up is opened), each field saving itself; the day last,
// so that once it is stored the others are too.
static std::string takip_betigi(const std::string& ad, const std::string& gun, const std::string& saat,
                                const std::string& ne) {
  // The toggle event is awaited only when the editor was closed; for one that is already open it
  // would not fire and the promise would hang. The whole runs as an async function, so js()
  // returns after the fields have been filled, though not yet after they are stored.
  return "(async () => { const tr = [...document.querySelectorAll('#defter-satirlari tr')].find(tr =>"
         "  tr.querySelector('.ad').textContent === " +
         json(ad).dump() +
         "); const d = tr.querySelector('details.takip');"
         "  if (!d.open) { d.open = true; await new Promise(r => d.addEventListener('toggle', r, { once: "
         "true })); }"
         "  const alan = (s, v, ...olaylar) => { const g = d.querySelector(s); g.value = v;"
         "    olaylar.forEach(o => g.dispatchEvent(new Event(o))); };"
         "  alan('.takip-notu', " +
         json(ne).dump() + ", 'input', 'blur'); alan('.takip-saati', " + json(saat).dump() +
         ", 'change'); alan('.takip-tarihi', " + json(gun).dump() + ", 'change'); return true; })()";
}

// A listing's page can end on any address, our own close route included:
// only a Google host makes a live map link, in the results and in the book,
// for the leads stored before as well. The program's rule is the measure of
// the page's.
TEST_F(sayfa_defter, harita_linki_yalnizca_google_adresinde_tiklanir_sonuclarda_ve_defterde) {
  // Google hosts come first, with country endings and capital letters; the others resemble them by
  // a backslash, a longer host name, a user part, a port or a missing "https", or lead to this
  // machine. The expected answer is not written beside them but taken from the program's rule.
  const char* const linkler[] = {
      "https://www.google.com/maps/place/A",
      "https://maps.google.com.tr/maps/place/B",
      "https://www.google.co.uk/maps/place/C",
      "HTTPS://GOOGLE.DE/maps/place/D",
      "https://www.google.com\\@evil.test/",
      "http://127.0.0.1:5000/programi_kapat",
      "https://localhost:5000/programi_kapat",
      "https://www.google.com.evil.test/maps/place/G",
      "https://www.google.com@127.0.0.1:5000/programi_kapat",
      "https://www.google.com:5000/programi_kapat",
      "http://www.google.com/maps/place/I",
      "javascript:alert(1)",
  };
  firmalar_.clear();
  // Name to "is a live link". The names are numbered, so each link has one entry.
  std::map<std::string, bool> beklenen;
  for (const char* link : linkler) {
    const std::string ad = "Firma " + std::to_string(firmalar_.size());
    firmalar_.push_back({ad, "-", "-", "-", "Potansiyel", link});
    // The program's C++ rule gives the expectation, so the page's script is held to the same
    // answer for the same address.
    beklenen[ad] = adres::harita_linki_mi(link);
  }
  // Both kinds have to occur. If the rule said yes to everything or no to everything, the
  // comparison further down would still pass without showing much.
  ASSERT_GT(std::count_if(beklenen.begin(), beklenen.end(), [](const auto& b) { return b.second; }), 0);
  ASSERT_GT(std::count_if(beklenen.begin(), beklenen.end(), [](const auto& b) { return !b.second; }), 0);
  // Each row: its name, and the address its map cell links to ("" for text).
  auto satirlar = [&](const std::string& tablo, const std::string& ad) {
    // The same script serves both tables, with the name's selector as the difference. Rows without
    // a map cell, such as a heading, are left out, and "metin:" in front marks an address shown as
    // text.
    return js("Object.fromEntries([...document.querySelectorAll(" + json(tablo + " tr").dump() +
              ")].filter(tr => tr.querySelector('td.harita')).map(tr => {"
              "  const a = tr.querySelector('td.harita a');"
              "  return [tr.querySelector(" +
              json(ad).dump() +
              ").textContent, a ? a.getAttribute('href') + '|' + a.target + '|' + a.rel"
              "                 : 'metin:' + tr.querySelector('td.harita').textContent]; }))");
  };
  auto dogrula = [&](const json& gorulen, const char* nerede) {
    // The number of names is compared first, so a missing row is reported as such. This ASSERT
    // ends the lambda, not the test.
    ASSERT_EQ(gorulen.size(), beklenen.size()) << nerede;
    for (const auto& f : firmalar_) {
      // A live link must carry the address unchanged and open in a new tab without access to this
      // page; otherwise the whole address is shown as text.
      EXPECT_EQ(gorulen[f.firma_adi],
                beklenen[f.firma_adi] ? f.link + "|_blank|noopener noreferrer" : "metin:" + f.link)
          << nerede << ": " << f.link;
    }
  };
  ac();
  ara("kuaför", "Kadıköy");
  dogrula(satirlar("#sonuc-tablosu tbody", "td.firma"), "sonuçlar");
  defter_hazir();
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == firmalar_.size(); }));
  dogrula(satirlar("#defter-satirlari", ".ad"), "defter");
  // The stored leads, in a page opened afresh.
  ac();
  defter_hazir();
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == firmalar_.size(); }));
  // Checked once more on a document that read the leads from the database, where no search result
  // is at hand.
  dogrula(satirlar("#defter-satirlari", ".ad"), "kayıtlı defter");
}

// The way round is: the book out as CSV and as JSON, a new browser with an empty profile, the CSV
// in, then the JSON in. The CSV loses seconds and regroups Turkish telephones; the JSON has to
// restore the rest exactly.
TEST_F(sayfa_defter, disa_aktarip_bos_profile_almak_ayni_defteri_verir) {
  // Names that look like formulas, one with a semicolon and quotes, to go through the export's
  // guard and the import that removes it.
  firmalar_.push_back(
      {"=HYPERLINK(\"http://kotu\";\"tıkla\")", "-", "+90 532 999 88 77", "-", "Potansiyel", "-"});
  firmalar_.push_back({"-2+3+cmd|' /C calc'!A0", "+1+1", "+49 151 2345678", "'@x", "Potansiyel", "-"});
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 5; }));
  durum_sec("Kuaför Ali", "Müşteri");
  // Quotes, a semicolon and a line break in one note: each of them would break a CSV row if it
  // were written without quoting.
  not_yaz("Berber Mehmet", "\"Usta\"; -kapalı\nPazartesi");
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Berber Mehmet", "not").size() > 10; }));
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "durum") == "Müşteri"; }));
  // A follow-up with a time and a text, set in the row's fields.
  js(takip_betigi("Berber Mehmet", "2031-05-02", "14:30", "Kataloğu götür; fiyat, \"iskonto\""));
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Berber Mehmet", "takip_tarihi") == "2031-05-02"; }));
  // The book as it should be again at the end, keys included.
  const json once = kayitlar();
  EXPECT_EQ(lead_alani(once, "Berber Mehmet", "takip_saati"), "14:30");
  EXPECT_EQ(lead_alani(once, "Berber Mehmet", "takip_notu"), "Kataloğu götür; fiyat, \"iskonto\"");

  test_destek::gecici_klasor indirilenler{"dorvek_defter_indir_"};
  sayfa_->komut("Page.setDownloadBehavior",
                json({{"behavior", "allow"}, {"downloadPath", indirilenler.yol().string()}}).dump());
  sayfa_->tikla(sayfa_->ilkini_bul("#defter-csv"));
  const fs::path csv = indirilen(indirilenler.yol(), ".csv");
  ASSERT_FALSE(csv.empty());
  std::ifstream okunan(csv, std::ios::binary);
  const std::string icerik((std::istreambuf_iterator<char>(okunan)), std::istreambuf_iterator<char>());
  EXPECT_THAT(icerik,
              StartsWith("\xEF\xBB\xBF\"Firma Adı\";\"Puan\";\"Telefon\";\"E-posta\";\"Durum\";"
                         "\"Harita Bağlantısı\";\"Sektör\";\"İl / İlçe\";\"Not\";\"Eklenme\";"
                         "\"Son Değişiklik\";\"Takip Tarihi\";\"Takip Saati\";\"Takip Notu\";\"Son Görüşme\";"
                         "\"Son Görüşme Sonucu\";\"Görüşme Sayısı\"\r\n"));
  // Dates as Turkish Excel shows them, in the rep's own time.
  EXPECT_THAT(icerik,
              testing::ContainsRegex(
                  "\"[0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9]{2}:[0-9]{2}\";\"[0-9]{2}\\.[0-9]{2}\\.[0-9]{4} "
                  "[0-9]{2}:[0-9]{2}\";\"02\\.05\\.2031\";\"14:30\";\"Kataloğu götür; fiyat, "
                  "\"\"iskonto\"\"\";\"\";\"\";\"0\"\r\n"));
  // The stored times end in Z; none of them may reach the file in that form.
  EXPECT_THAT(icerik, testing::Not(HasSubstr("Z\"")));
  EXPECT_THAT(icerik,
              HasSubstr("\"'=HYPERLINK(\"\"http://kotu\"\";\"\"tıkla\"\")\";\"-\";\"0532 999 88 77\""));
  // The e-mail text already began with an apostrophe and gets a second one, so that removing one
  // on import gives back the original.
  EXPECT_THAT(icerik, HasSubstr("\"'-2+3+cmd|' /C calc'!A0\";\"'+1+1\";\"'+49 151 2345678\";\"''@x\""));
  EXPECT_THAT(icerik, HasSubstr("\"\"\"Usta\"\"; -kapalı\nPazartesi\""));
  // Taken from the old browser before it closes, since its profile goes with it.
  const std::string yedek = js("window.dorvek.defter.json()").get<std::string>();
  const fs::path yedek_dosyasi = indirilenler.yol() / "yedek.json";
  // The temporary stream is closed at the end of the statement, so the file is complete when the
  // browser reads it later.
  std::ofstream(yedek_dosyasi, std::ios::binary) << yedek;

  // A browser with an empty profile.
  surucu_.kapat();
  // Starts a second browser with the same driver object; TearDown closes this one.
  test_destek::chromium_baslat(surucu_);
  sayfa_ = std::make_unique<tarayici::sayfa>(surucu_.yeni_sayfa());
  ac();
  defter_hazir();
  // Shows that the profile is really empty, without which the counts below would prove nothing.
  ASSERT_EQ(kayitlar().size(), 0u);
  dosya_sec(csv);
  // The message is empty at first and then says that the import is running; anything else is the
  // final word, success or failure.
  ASSERT_TRUE(bekle([&] { return defter_mesaji() != "İçe aktarılıyor…" && defter_mesaji() != ""; }));
  EXPECT_EQ(defter_mesaji(), "İçe aktarma bitti: 5 eklendi, 0 güncellendi, 0 atlandı.");
  // Every guarded cell comes back exactly; the Turkish telephone comes
  // back in the grouping the file gave it, as text; the times to the
  // minute the CSV keeps.
  json beklenen = once;
  // Turns the original book into what the CSV can give back, so that the two can be compared as a
  // whole.
  for (auto& a : beklenen) {  // [key, lead]
    if (a[1]["telefon"] == "+90 532 999 88 77") a[1]["telefon"] = "0532 999 88 77";
    // Sixteen characters reach to the minute: "2031-05-02T14:30" is completed with zero seconds
    // and milliseconds.
    for (const char* alan : {"eklenme", "degisim"})
      a[1][alan] = a[1][alan].get<std::string>().substr(0, 16) + ":00.000Z";
    // The time of the follow-up's change is not in the file's columns, so it is blanked on both
    // sides.
    a[1]["takip_degisim"] = "";
    a[1]["takip_sirasi"] = 0;  // the calendar's count of changes is the book's, not the file's
  }
  json csvden = kayitlar();
  for (auto& a : csvden) a[1]["takip_degisim"] = "";
  EXPECT_EQ(csvden, beklenen);
  ASSERT_EQ(defter_satirlari().size(), 5u);

  // The JSON backup keeps the exact times: each of its leads is newer than
  // the minute, and the book becomes exactly the one backed up.
  dosya_sec(yedek_dosyasi);
  ASSERT_TRUE(bekle([&] { return defter_mesaji().get<std::string>().find("bitti") != std::string::npos; }));
  // The imported leads stand at the full minute while the backup has the exact time, so the backup
  // is newer for all five and replaces them.
  EXPECT_EQ(defter_mesaji(), "İçe aktarma bitti: 0 eklendi, 5 güncellendi, 0 atlandı.");
  EXPECT_EQ(kayitlar(), once);

  // Again: nothing is newer. A backup with one lead changed later wins for
  // that lead only.
  js("document.getElementById('defter-mesaji').textContent = ''");
  dosya_sec(yedek_dosyasi);
  // The old message was cleared above; it contains "bitti" as well, and this wait would otherwise
  // end before the new import had begun.
  ASSERT_TRUE(bekle([&] { return defter_mesaji().get<std::string>().find("bitti") != std::string::npos; }));
  EXPECT_EQ(defter_mesaji(), "İçe aktarma bitti: 0 eklendi, 0 güncellendi, 5 atlandı.");
  json veri = json::parse(yedek);
  for (auto& a : veri["adaylar"]) {
    if (a["firma_adi"] == "Kuaför Ali") {
      a["not"] = "Sözleşme imzalandı";
      // Taken from the page's clock, the same one that stamped the leads, so it is later than
      // their times.
      a["degisim"] = js("new Date().toISOString()");
    }
  }
  // Dumped twice: the inner dump makes the file's text and the outer one turns that text into a
  // string literal for the script.
  EXPECT_EQ(js("window.dorvek.defter.iceAktar(" + json(veri.dump()).dump() + ")"),
            "İçe aktarma bitti: 0 eklendi, 1 güncellendi, 4 atlandı.");
  EXPECT_EQ(lead_alani(kayitlar(), "Kuaför Ali", "not"), "Sözleşme imzalandı");
  // The status was not touched in the altered backup and has to survive the update.
  EXPECT_EQ(lead_alani(kayitlar(), "Kuaför Ali", "durum"), "Müşteri");
}

// Imports markup, a formula, values of the wrong type and a record without a name. Text has to
// stay text in the page and in the database, and what is not text must not slip in as an object.
TEST_F(sayfa_defter, ice_alinan_dosya_yalnizca_metindir) {
  ac();
  defter_hazir();
  const std::string kotu = "<img src=x onerror=window.__calisti=1>";
  const std::string csv = "\xEF\xBB\xBF\"Firma Adı\";\"Telefon\";\"Not\";\"Durum\"\r\n\"" + kotu +
                          "\";\"0532 000 00 00\";\"=HYPERLINK(\"\"http://kotu\"\")\";\"<b>Arandı</b>\"\r\n";
  EXPECT_EQ(js("window.dorvek.defter.iceAktar(" + json(csv).dump() + ")"),
            "İçe aktarma bitti: 1 eklendi, 0 güncellendi, 0 atlandı.");
  // The first record has an object for its note, a number for its telephone and a script address
  // for its link; the second has no name field.
  const json yedek = {{"adaylar",
                       {{{"firma_adi", "Nesneli"},
                         {"not", {{"toString", "alert(1)"}}},
                         {"telefon", 5321234567},
                         {"durum", "Müşteri"},
                         {"link", "javascript:alert(1)"}},
                        {{"not", "adı yok"}}}}};
  EXPECT_EQ(js("window.dorvek.defter.iceAktar(" + json(yedek.dump()).dump() + ")"),
            "İçe aktarma bitti: 1 eklendi, 0 güncellendi, 1 atlandı.");
  json s = js(
      "({ resim: document.images.length, calisti: window.__calisti === 1, kalin: document.querySelectorAll("
      "   '#defter b').length, baglanti: [...document.querySelectorAll('#defter-satirlari td.harita "
      "a')].length })");
  EXPECT_EQ(s["resim"], 0);
  EXPECT_EQ(s["calisti"], false);
  EXPECT_EQ(s["kalin"], 0);
  EXPECT_EQ(s["baglanti"], 0);
  // Read from the database, since the page could hide in drawing what was stored wrongly.
  json k = kayitlar();
  // A status that is not one of the book's is kept as the note's text.
  EXPECT_EQ(lead_alani(k, kotu, "not"), "=HYPERLINK(\"http://kotu\")\nİçe aktarılan durum: <b>Arandı</b>");
  EXPECT_EQ(lead_alani(k, kotu, "durum"), "Potansiyel");
  // The object is dropped and leaves an empty note, while the number below is kept as its digits.
  EXPECT_EQ(lead_alani(k, "Nesneli", "not"), "");
  EXPECT_EQ(lead_alani(k, "Nesneli", "telefon"), "5321234567");
  json satirlar = defter_satirlari();
  ASSERT_EQ(satirlar.size(), 2u);
  EXPECT_TRUE(satirlar[0]["ad"] == kotu || satirlar[1]["ad"] == kotu);
  // The note was stored without a guard, as imported, and the apostrophe is added on the way out.
  EXPECT_THAT(js("window.dorvek.defter.csv()").get<std::string>(), HasSubstr("\"'=HYPERLINK("));
}

// A backup made by hand or by another tool: unreadable records never take
// the place of a readable lead, one without a value is no record, and the
// counts say what was stored.
TEST_F(sayfa_defter, yedegin_okunamayan_kaydi_okunan_adayi_ezmez_ve_sayilar_yapilani_soyler) {
  ac();
  defter_hazir();
  const json ali = {{"firma_adi", "Kuaför Ali"},
                    {"telefon", "0532 123 45 67"},
                    {"link", firmalar_[0].link},
                    {"degisim", "2024-01-01T00:00:00.000Z"}};
  // The page is asked for the key, so this test does not repeat the rule by which keys are made.
  const std::string ali_anahtari = js("window.dorvek.defter.anahtar(" + ali.dump() + ")").get<std::string>();
  // A record whole as the book stores it, among the unreadable ones.
  json berber = {{"sema", 1},
                 {"firma_adi", "Berber Mehmet"},
                 {"puan", "-"},
                 {"telefon", "0216 555 00 00"},
                 {"mail", "-"},
                 {"durum", "Arandı"},
                 {"link", ""},
                 {"sektor", "berber"},
                 {"il_ilce", "Fatih"},
                 {"not", ""},
                 {"eklenme", "2024-01-01T00:00:00.000Z"},
                 {"degisim", "2024-01-02T00:00:00.000Z"}};
  // One lead and six entries listed as unreadable: one under the lead's own key, one without a
  // value, two sharing a key, one that is in truth readable, and one without a key.
  const json yedek = {{"adaylar", {ali}},
                      {"okunamayanlar",
                       {{{"anahtar", ali_anahtari}, {"deger", {{"eski", 1}}}},
                        {{"anahtar", "degersiz"}},
                        {{"anahtar", "garip"}, {"deger", 42}},
                        {{"anahtar", "garip"}, {"deger", 43}},
                        {{"anahtar", "okunur"}, {"deger", berber}},
                        {{"deger", 7}}}}};
  // Stored are the lead, the first "garip" and the readable record, three in all. Skipped are the
  // entry under the lead's key, the one without a value, the second "garip" and the one without a
  // key: four, and together the seven of the file.
  EXPECT_EQ(js("window.dorvek.defter.iceAktar(" + json(yedek.dump()).dump() + ")"),
            "İçe aktarma bitti: 3 eklendi, 0 güncellendi, 4 atlandı.");
  json k = kayitlar();
  ASSERT_EQ(k.size(), 3u) << k.dump();
  EXPECT_EQ(lead_alani(k, "Kuaför Ali", "telefon"), "0532 123 45 67");
  EXPECT_EQ(lead_alani(k, "Berber Mehmet", "durum"), "Arandı");
  // The first value under a repeated key stays; 43 came later and was skipped.
  EXPECT_THAT(k, testing::Contains(json::array({"garip", 42})));
  json satirlar = defter_satirlari();
  // The unreadable record is not a row of the book; it appears in its own list below.
  ASSERT_EQ(satirlar.size(), 2u);
  EXPECT_EQ(bozuk_listesi(), json::array({"garip42"}));
  // The same file again: nothing is stored, and every entry is counted.
  EXPECT_EQ(js("window.dorvek.defter.iceAktar(" + json(yedek.dump()).dump() + ")"),
            "İçe aktarma bitti: 0 eklendi, 0 güncellendi, 7 atlandı.");
  // A second import of the file must leave the database exactly as it was, not merely report it.
  EXPECT_EQ(kayitlar(), k);
}

// The code points of UTF-8 text.
std::u32string kod_noktalari(const std::string& utf8) {
  // A small decoder for text written in this file. It trusts the input to be well-formed UTF-8 and
  // does not check for cut or wrong sequences.
  std::u32string sonuc;
  for (size_t i = 0; i < utf8.size();) {
    // Unsigned, because a plain char above 0x7F may be negative and would then pass the first
    // comparison below.
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The first byte tells the length: below 0x80 one byte, below 0xE0 two, below 0xF0 three,
    // otherwise four.
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // Shifting the mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for
    // three, 0x07 for four. For "Ç", bytes C3 87, this gives 3, and the next line makes (3 << 6) |
    // 7 = 0xC7.
    char32_t k = n == 1 ? c : c & (0x3F >> (n - 1));
    for (int j = 1; j < n; ++j) k = (k << 6) | (static_cast<unsigned char>(utf8[i + j]) & 0x3F);
    sonuc.push_back(k);
    i += n;
  }
  return sonuc;
}

// The text as Turkish Excel's "CSV" saves it: Windows-1254.
std::string windows_1254(const std::string& utf8) {
  // The twelve Turkish letters outside ASCII, which are the ones the test texts use.
  static const std::map<char32_t, char> TURKCE = {
      {U'Ç', '\xC7'}, {U'ç', '\xE7'}, {U'Ğ', '\xD0'}, {U'ğ', '\xF0'}, {U'İ', '\xDD'}, {U'ı', '\xFD'},
      {U'Ö', '\xD6'}, {U'ö', '\xF6'}, {U'Ş', '\xDE'}, {U'ş', '\xFE'}, {U'Ü', '\xDC'}, {U'ü', '\xFC'}};
  std::string sonuc;
  // at() throws for a letter that is not in the table, so a new test text with, say, a typographic
  // quote fails loudly instead of being written wrongly.
  for (char32_t k : kod_noktalari(utf8)) sonuc += k < 0x80 ? static_cast<char>(k) : TURKCE.at(k);
  return sonuc;
}

// The text in UTF-16 with its byte-order mark, little- or big-endian.
std::string utf16(const std::string& utf8, bool kucuk_sonlu) {
  std::string sonuc;
  // Writes one 16-bit unit as two bytes in the chosen order. It keeps the lower 16 bits only, so
  // the text must not contain code points above 0xFFFF; none of the texts here does.
  auto yaz = [&](char32_t birim) {
    const char alt = static_cast<char>(birim & 0xFF), ust = static_cast<char>(birim >> 8);
    sonuc += kucuk_sonlu ? std::string{alt, ust} : std::string{ust, alt};
  };
  // The mark itself goes through the same lambda: FF FE for little-endian and FE FF for
  // big-endian, which is how a reader tells them apart.
  yaz(0xFEFF);
  for (char32_t k : kod_noktalari(utf8)) yaz(k);
  return sonuc;
}

// Turkish Excel saves "CSV" in Windows-1254 and "Unicode text" in UTF-16
// with tabs: both are read with their Turkish letters. A file that still
// has no name column says what it was read as.
TEST_F(sayfa_defter, turkce_excel_dosyalari_kodlamasiyla_okunur) {
  ac();
  defter_hazir();
  // One encoding with the separator and file extension that go with it; `kodla` turns the UTF-8
  // text of this source into the file's bytes.
  struct durum {
    const char* ne;
    std::function<std::string(const std::string&)> kodla;
    const char* ayirici;
    const char* uzanti;
  };
  // Excel's "Unicode metin" is a .txt file.
  const durum durumlar[] = {
      {"Windows-1254", windows_1254, ";", ".csv"},
      {"UTF-16 LE", [](const std::string& m) { return utf16(m, true); }, "\t", ".txt"},
      {"UTF-16 BE", [](const std::string& m) { return utf16(m, false); }, ";", ".csv"},
      {"UTF-8 BOM'suz", [](const std::string& m) { return m; }, ";", ".csv"},
      {"UTF-8 sekmeli", [](const std::string& m) { return m; }, "\t", ".tsv"},
  };
  // The file chooser offers them too.
  const std::string kabul = js("document.getElementById('defter-dosya').accept").get<std::string>();
  for (const char* u : {".csv", ".json", ".txt", ".tsv"}) EXPECT_THAT(kabul, HasSubstr(u));
  test_destek::gecici_klasor klasor{"dorvek_kodlama_"};
  for (const durum& d : durumlar) {
    // The encoding's name is part of the lead's name. Without it the second file would bring the
    // same lead again and would not count as added.
    const std::string ad = std::string("Çağrı Işıkoğlu Şüheda ") + d.ne;
    const std::string a = d.ayirici;
    std::string metin = "Firma Adı";
    metin.append(a).append("Telefon").append(a).append("Not").append(a).append("İl / İlçe\r\n");
    metin.append(ad).append(a).append("0532 111 22 33").append(a).append("Görüşme çarşamba").append(a);
    metin.append("Kadıköy\r\n");
    const fs::path dosya = klasor.yol() / (std::string(d.ne) + d.uzanti);
    // Written in binary, since a text mode that altered line ends would damage UTF-16.
    std::ofstream(dosya, std::ios::binary) << d.kodla(metin);
    dosya_sec(dosya);
    // The expected letters are checked further down; a file that was read in the wrong encoding
    // would have no name column and end in another message, shown here on failure.
    ASSERT_TRUE(bekle([&] { return defter_mesaji().get<std::string>().find("bitti") != std::string::npos; }))
        << d.ne << ": " << defter_mesaji();
    EXPECT_EQ(defter_mesaji(), "İçe aktarma bitti: 1 eklendi, 0 güncellendi, 0 atlandı.") << d.ne;
    const json k = kayitlar();
    EXPECT_EQ(lead_alani(k, ad, "not"), "Görüşme çarşamba") << d.ne;
    EXPECT_EQ(lead_alani(k, ad, "il_ilce"), "Kadıköy") << d.ne;
    // Emptied so that the next round does not take this round's "bitti" for its own.
    js("document.getElementById('defter-mesaji').textContent = ''");
  }
  // Still no name column: the message says how the file was read.
  const fs::path dosya = klasor.yol() / "adsiz.csv";
  // The first column is called "İşletme", so the file is readable but has no name column.
  std::ofstream(dosya, std::ios::binary) << windows_1254("İşletme;Telefon\r\nÇiçekçi;0532\r\n");
  dosya_sec(dosya);
  ASSERT_TRUE(bekle([&] { return defter_mesaji() != "" && defter_mesaji() != "İçe aktarılıyor…"; }));
  EXPECT_EQ(defter_mesaji(),
            "İçe aktarılamadı: Dosyada “Firma Adı” sütunu yok. (Dosya Windows-1254 (Türkçe) olarak okundu.) "
            "Defter değişmedi.");
  // One row per file that could be read, and none from the last one.
  EXPECT_EQ(defter_satirlari().size(), std::size(durumlar));
}

// Puts two values of unknown shape into the store and lets the page, a bulk add and an import work
// around them. One sits under the key of a business in the results, which is where an overwrite
// would be most likely.
TEST_F(sayfa_defter, okunamayan_kayit_korunur_ve_gosterilir) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  // Values as an older or broken page could have left them, one of them
  // under Kuaför Ali's key.
  js("new Promise((tamam, red) => { const r = indexedDB.open('dorvek-defter'); r.onsuccess = () => {"
     "  const tx = r.result.transaction('adaylar', 'readwrite'), d = tx.objectStore('adaylar');"
     "  d.put({ ad: 'eski biçim', tel: 5 }, 'yer:/maps/place/Kuaför Ali/@40.99,29.02,17z');"
     "  d.put(42, 'garip'); tx.oncomplete = () => { r.result.close(); tamam(true); };"
     "  tx.onabort = () => red(tx.error); }; })");
  // Taken before the page has seen the values, to show at the end that they are unchanged.
  const json once = kayitlar();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  EXPECT_EQ(js("document.getElementById('bozuk-kayitlar').hidden"), false);
  EXPECT_EQ(bozuk_listesi(),
            json::array(
                {"garip42", "yer:/maps/place/Kuaför Ali/@40.99,29.02,17z{\"ad\":\"eski biçim\",\"tel\":5}"}));
  // The result whose key is taken by an unreadable value is neither offered for adding nor shown
  // with a status.
  EXPECT_EQ(isaretler()[0], "Defterde: okunamayan kayıt");

  // Adding everything and importing over it leaves the unreadable value as it was.
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  // Two unreadable values plus the two leads whose keys were free make four.
  ASSERT_TRUE(bekle([&] { return kayitlar().size() == 4; }));
  // The import carries a time far ahead and the same link, so by its time alone it would win; the
  // occupied key makes it skipped all the same.
  EXPECT_EQ(js("window.dorvek.defter.iceAktar(" +
               json(json({{"adaylar",
                           {{{"firma_adi", "Kuaför Ali"},
                             {"link", firmalar_[0].link},
                             {"degisim", "2099-01-01T00:00:00.000Z"}}}}})
                        .dump())
                   .dump() +
               ")"),
            "İçe aktarma bitti: 0 eklendi, 0 güncellendi, 1 atlandı.");
  json k = kayitlar();
  for (const auto& c : once) EXPECT_THAT(k, testing::Contains(c));
  // The backup carries the unreadable values along, so they are not lost with the browser's
  // profile.
  EXPECT_THAT(js("window.dorvek.defter.json()").get<std::string>(), HasSubstr("\"deger\":42"));
}

// First the store refuses writes, then a tab has no database at all. In both cases the page has to
// say so, and the database is read to show that nothing was stored.
TEST_F(sayfa_defter, deponun_reddettigi_yazma_asla_kaydedildi_gorunmez) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->hepsini_bul("#sonuc-tablosu td.eylem button.ekle").at(0));
  ASSERT_TRUE(bekle([&] { return kayitlar().size() == 1; }));

  // From now on the storage refuses every write, as a full disk would.
  js("IDBObjectStore.prototype.put = function () { throw new DOMException('Kota doldu', "
     "'QuotaExceededError'); }");
  durum_sec("Kuaför Ali", "Olumsuz");
  // Waits for the row's mark and not for the status, which the list shows in any case because the
  // rep picked it.
  ASSERT_TRUE(bekle([&] { return defter_satirlari()[0]["kaydedilmedi"] == true; }));
  json satir = defter_satirlari()[0];
  EXPECT_EQ(satir["durum"], "Olumsuz");  // the rep's choice stays on screen, marked
  EXPECT_THAT(js("document.getElementById('defter-hatasi').textContent").get<std::string>(),
              HasSubstr("Değişiklik kaydedilmedi: Tarayıcının depolama alanı dolu."));
  EXPECT_EQ(js("document.querySelector('#defter-satirlari tr .kayit-durumu').textContent"), "Kaydedilmedi");
  // The stored lead still has its old status, so the mark in the row is the truth.
  EXPECT_EQ(lead_alani(kayitlar(), "Kuaför Ali", "durum"), "Potansiyel");

  // Index 1 is the second result; the first one is in the book already.
  sayfa_->tikla(sayfa_->hepsini_bul("#sonuc-tablosu td.eylem button.ekle").at(1));
  ASSERT_TRUE(bekle([&] {
    return js("document.getElementById('sonuc-mesaji').textContent").get<std::string>().find("eklenemedi") !=
           std::string::npos;
  }));
  // The first mark follows the unsaved choice on screen, and the second result goes back to
  // offering its button.
  EXPECT_EQ(isaretler(), json::array({"Defterde: Olumsuz", "ekle", "ekle"}));
  EXPECT_EQ(
      js("document.querySelectorAll('#sonuc-tablosu tr.kayit')[1].querySelector('.kaydedilmedi').hidden"),
      false);
  EXPECT_EQ(kayitlar().size(), 1u);

  // A browser that gives the page no database at all (a private window).
  tarayici::sayfa ikinci = surucu_.yeni_sayfa();
  // Registered before the page is opened, so that the replaced property is in place when the
  // page's script first asks for the database.
  ikinci.komut("Page.addScriptToEvaluateOnNewDocument",
               json({{"source",
                      "Object.defineProperty(window, 'indexedDB', { get() { return { open() {"
                      "  throw new DOMException('Depolama yok', 'SecurityError'); } }; } });"}})
                   .dump());
  ac(&ikinci);
  defter_hazir(&ikinci);
  EXPECT_THAT(js("document.getElementById('defter-hatasi').textContent", &ikinci).get<std::string>(),
              HasSubstr("Defter açılamadı"));
  // The promise is turned into a text either way, "oldu" or the error's name, so that a rejection
  // can be compared instead of making js() throw.
  EXPECT_EQ(
      js("window.dorvek.defter.iceAktar('\"Firma Adı\"\\r\\n\"X\"\\r\\n').then(() => 'oldu', e => e.name)",
         &ikinci),
      "SecurityError");
}

// The page under the strictest policy it is meant to meet: its one inline
// script and one inline style allowed by their hashes, its own icon as a
// data: image, requests only to its own origin, nothing else. A further inline script that the policy must
// refuse shows that it is in force.
class sayfa_kati_politika : public sayfa_defter {
 protected:
  // The copy has to exist and sablon_klasoru_ has to point to it before the base SetUp runs,
  // because that is where the folder is handed to the application.
  void SetUp() override {
    sablon_klasoru_ = kopya_.yol();
    std::ifstream kaynak(fs::path(DORVEK_SABLONLAR) / "index.html", std::ios::binary);
    // The unchanged template is kept, and politikayi_koy() starts from it each time.
    sablon_.assign(std::istreambuf_iterator<char>(kaynak), std::istreambuf_iterator<char>());
    std::ofstream(kopya_.yol() / "index.html", std::ios::binary) << sablon_;
    sayfa_defter::SetUp();
  }

  // Writes a new copy of the template with the policy in it. The test relies on the next page load
  // getting the rewritten file, without a restart of the server.
  void politikayi_koy(const std::string& politika) {
    std::string s = sablon_;
    const std::string charset = "<meta charset=\"utf-8\">";
    // Placed directly after the charset, before the page's style and script, because a policy in a
    // meta element governs what follows it. If the template lost this exact charset line, find()
    // would give npos and replace() would throw.
    s.replace(s.find(charset), charset.size(),
              charset + "<meta http-equiv=\"Content-Security-Policy\" content=\"" + politika + "\">");
    const std::string govde = "<body>";
    // The foreign script comes first in the body and has no hash in the policy; whether
    // window.__yabanci exists later tells whether it ran.
    s.replace(s.find(govde), govde.size(), govde + "<script>window.__yabanci = 1</script>");
    std::ofstream(kopya_.yol() / "index.html", std::ios::binary) << s;
  }

  // Constructed with the fixture, so the folder is there before SetUp writes into it.
  test_destek::gecici_klasor kopya_{"dorvek_sayfa_politika_"};
  std::string sablon_;
};

// Loads the page once without a policy to compute the hashes of its script and style, writes them
// into the policy, and then goes through search, book, files and closing. The list of violations
// is looked at before and after.
TEST_F(sayfa_kati_politika, yalnizca_kendi_betigi_stili_ve_kokeniyle_her_sey_calisir) {
  ac();
  // The hash covers the exact text between the tags, which is what the browser compares.
  // crypto.subtle needs a secure context, and a loopback address counts as one.
  const json ozetler =
      js("Promise.all(['script', 'style'].map(async e => { const m = document.querySelector(e).textContent;"
         "  const o = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(m));"
         "  return btoa(String.fromCharCode(...new Uint8Array(o))); }))");
  // Everything is forbidden first and then opened one by one, so a need of the page that is
  // missing here shows up as a violation.
  politikayi_koy("default-src 'none'; script-src 'sha256-" + ozetler[0].get<std::string>() +
                 "'; style-src 'sha256-" + ozetler[1].get<std::string>() +
                 "'; img-src data:; connect-src 'self'; form-action 'self'; base-uri 'none'");
  // The listener must be there before the document is parsed, since the foreign script is refused
  // during parsing. The list starts anew in each document.
  sayfa_->komut("Page.addScriptToEvaluateOnNewDocument",
                json({{"source",
                       "window.__ihlaller = []; document.addEventListener('securitypolicyviolation', e =>"
                       "  window.__ihlaller.push(e.effectiveDirective + ' ' + e.blockedURI))"}})
                    .dump());
  const char* const IHLALLER = "window.__ihlaller";
  // The refusal of the foreign script is the one violation expected; a further entry would mean
  // that the page itself broke the policy.
  const json yalniz_yabanci = json::array({"script-src-elem inline"});

  ac();
  EXPECT_EQ(js("window.__yabanci === undefined && typeof window.dorvek"), "object");
  // A colour from the inline style: had the style's hash not matched, the header would have the
  // browser's default.
  EXPECT_EQ(js("getComputedStyle(document.querySelector('header.ust')).backgroundColor"), "rgb(29, 78, 137)");
  EXPECT_EQ(js(IHLALLER), yalniz_yabanci);

  ara("kuaför", "Kadıköy");
  defter_hazir();
  EXPECT_EQ(js("document.querySelectorAll('#sonuc-tablosu a.whatsapp').length"), 1);
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  durum_sec("Kuaför Ali", "Arandı");
  not_yaz("Kuaför Ali", "Politika altında not");
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "not") == "Politika altında not"; }));

  test_destek::gecici_klasor indirilenler{"dorvek_politika_indir_"};
  sayfa_->komut("Page.setDownloadBehavior",
                json({{"behavior", "allow"}, {"downloadPath", indirilenler.yol().string()}}).dump());
  sayfa_->tikla(sayfa_->ilkini_bul("#csv-indir"));
  sayfa_->tikla(sayfa_->ilkini_bul("#defter-yedek"));
  EXPECT_FALSE(indirilen(indirilenler.yol(), ".csv").empty());
  const fs::path yedek = indirilen(indirilenler.yol(), ".json");
  ASSERT_FALSE(yedek.empty());
  dosya_sec(yedek);
  ASSERT_TRUE(bekle([&] { return defter_mesaji().get<std::string>().find("bitti") != std::string::npos; }));
  // The backup was taken from this very book, so none of its three leads is newer than the stored
  // one.
  EXPECT_EQ(defter_mesaji(), "İçe aktarma bitti: 0 eklendi, 0 güncellendi, 3 atlandı.");

  js("window.confirm = () => true");
  sayfa_->tikla(sayfa_->ilkini_bul("button.kapat"));
  ASSERT_TRUE(bekle([&] { return kapatma_sayisi_.load() == 1; }));
  ASSERT_TRUE(bekle([&] { return js("document.getElementById('kapandi').hidden") == false; }));
  // The document after the search has a list of its own, so this covers the book, the downloads,
  // the import and the closing.
  EXPECT_EQ(js(IHLALLER), yalniz_yabanci);
}

// A rep's day with the book: follow-ups due on a later day (the page's
// clock moved from one document to the next), today's calls, the book kept
// safe, and the page under the rep's hands on a phone and on paper.
class sayfa_takip : public sayfa_defter {
 protected:
  // From the next document on, the page's Date runs `gun` days ahead.
  void saati_kaydir(int gun) {
    // The script is registered once per test; registering it again would stack one shifted clock
    // upon another. Later calls just store a new offset.
    if (!saat_betigi_) {
      // The offset is read from localStorage at the start of each document, before the page's
      // scripts. The subclass shifts Date.now() and a Date made without arguments, while a Date
      // made from given values stays as it is.
      sayfa_->komut("Page.addScriptToEvaluateOnNewDocument",
                    json({{"source",
                           "(() => { let k = 0; try { k = Number(localStorage.getItem('__kayma') || 0); }"
                           "  catch (e) { return; } if (!k) return; const G = Date;"
                           "  class K extends G { constructor(...a) { if (a.length) super(...a);"
                           "    else super(G.now() + k); } static now() { return G.now() + k; } }"
                           "  window.Date = K; })()"}})
                        .dump());
      saat_betigi_ = true;
    }
    // The offset counts from the real clock and not from the last call, so 1 followed by 3 means
    // three days ahead. The factor is a long long because 25 days in milliseconds, 2,160,000,000,
    // no longer fit in a 32-bit int.
    js("localStorage.setItem('__kayma', " + std::to_string(gun * 86400000LL) + ")");
  }

  // The page's own day, `gun` days on, as YYYY-MM-DD.
  std::string gun_sonra(int gun) {
    // Uses the page's Date, so after saati_kaydir() and a new document it counts from the shifted
    // day. setDate() carries over month ends, and the Swedish format happens to be year, month and
    // day with hyphens.
    return js("(() => { const t = new Date(); t.setDate(t.getDate() + " + std::to_string(gun) +
              "); return t.toLocaleDateString('sv-SE'); })()")
        .get<std::string>();
  }

  int satir_sirasi(const std::string& ad) {
    // Gives -1 when the name is not in the rows shown, for instance because a filter hides it.
    return js("[...document.querySelectorAll('#defter-satirlari tr')].findIndex(tr =>"
              "  tr.querySelector('.ad').textContent === " +
              json(ad).dump() + ")")
        .get<int>();
  }

  // Opens the lead's follow-up in the book and returns the row's selector.
  std::string takibi_ac(const std::string& ad) {
    const int sira = satir_sirasi(ad);
    EXPECT_GE(sira, 0) << ad;
    // nth-child counts from 1 and the index from 0. The selector names a position and not a lead,
    // so it goes stale when the list is sorted again.
    const std::string satir = "#defter-satirlari tr:nth-child(" + std::to_string(sira + 1) + ")";
    // A click on the summary toggles, so clicking an open editor would close it.
    if (js("document.querySelector('" + satir + " details.takip').open") == false) {
      sayfa_->tikla(sayfa_->ilkini_bul(satir + " details.takip summary"));
    }
    // The fields are built when the editor opens; clicks and keystrokes before that would find
    // nothing.
    EXPECT_TRUE(
        bekle([&] { return js("!!document.querySelector('" + satir + " .takip-alanlari')") == true; }));
    return satir;
  }

  void hizli_sec(const std::string& satir, const std::string& secim) {
    // The quick choices are found by their visible text within the given row and then clicked by
    // position.
    const int i = js("[...document.querySelectorAll('" + satir +
                     " button.hizli')].findIndex(b => b.textContent === " + json(secim).dump() + ")")
                      .get<int>();
    ASSERT_GE(i, 0) << secim;
    sayfa_->tikla(sayfa_->hepsini_bul(satir + " button.hizli").at(i));
  }

  json bugun() {
    // Entries offered after a finished call have the class "sonraki" and are left out, and a
    // hidden counter reads as an empty text. An entry without anything to do gives an empty third
    // value.
    return js(
        "({ sayac: document.getElementById('bugun-sayaci').hidden ? '' :"
        "     document.getElementById('bugun-sayaci').textContent,"
        "   liste: [...document.querySelectorAll('#bugun-listesi li:not(.sonraki)')].map(li =>"
        "     [li.querySelector('.ad').textContent, li.querySelector('.zaman').textContent,"
        "      (li.querySelector('.yapilacak') || {}).textContent || '',"
        "      [...li.querySelectorAll('a')].map(a => a.getAttribute('href'))]) })");
  }

  bool saat_betigi_ = false;
};

// One follow-up is carried through the days: set for tomorrow, due the next day, overdue on the
// day after that and later, then completed and set again. The page's clock is moved between
// documents, and the lead itself is not touched.
TEST_F(sayfa_takip, ertesi_gune_konan_takip_o_gun_aranacaklarda_ve_baslikta_tamamlaninca_kalkar) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  // Computed by the page before the click, for comparison with what the quick choice stores.
  const std::string yarin = gun_sonra(1);
  std::string satir = takibi_ac("Kuaför Ali");
  hizli_sec(satir, "Yarın");
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "takip_tarihi") == yarin; }));
  sayfa_->tikla(sayfa_->ilkini_bul(satir + " input.takip-notu"));
  sayfa_->komut("Input.insertText", json({{"text", "Fiyat teklifini sor"}}).dump());
  ASSERT_TRUE(
      bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "takip_notu") == "Fiyat teklifini sor"; }));
  // The follow-up's text was the last change, so both times were written together.
  EXPECT_EQ(lead_alani(kayitlar(), "Kuaför Ali", "takip_degisim"),
            lead_alani(kayitlar(), "Kuaför Ali", "degisim"));
  // Not due today: nothing to call, and the filter finds it.
  EXPECT_EQ(bugun()["sayac"], "");
  EXPECT_EQ(bugun()["liste"], json::array());
  js("const s = document.getElementById('defter-takip'); s.value = 'var'; s.dispatchEvent(new "
     "Event('change'))");
  // The other two leads have no follow-up and the filter leaves them out.
  EXPECT_EQ(defter_satirlari().size(), 1u);

  // The next day.
  saati_kaydir(1);
  ac();
  defter_hazir();
  ASSERT_TRUE(bekle([&] { return bugun()["sayac"] == "Bugün 1 arama"; }));
  // Name, when, what to do, and the links for dialling and for WhatsApp in this order.
  EXPECT_EQ(bugun()["liste"], json::array({{"Kuaför Ali",
                                            "Bugün",
                                            "Fiyat teklifini sor",
                                            {"tel:05321234567", "https://wa.me/905321234567"}}}));
  EXPECT_EQ(js("document.querySelector('#bugun-listesi').closest('section').querySelector('h3').textContent"),
            "Bugün aranacaklar");

  // Three days on it is overdue: still today's, and "Gecikenler" finds it.
  saati_kaydir(3);
  ac();
  defter_hazir();
  // The clock is now three days ahead of the real one and the follow-up was for the first of them,
  // so it is two days late and still counted under today.
  ASSERT_TRUE(bekle([&] { return bugun()["sayac"] == "Bugün 1 arama"; }));
  EXPECT_THAT(bugun()["liste"][0][1].get<std::string>(), StartsWith("Gecikti: "));
  js("const s = document.getElementById('defter-takip'); s.value = 'geciken'; s.dispatchEvent(new "
     "Event('change'))");
  EXPECT_EQ(defter_satirlari().size(), 1u);

  // Done: how the call went, then the follow-up is cleared and the next one offered.
  sayfa_->tikla(sayfa_->ilkini_bul("#bugun-listesi button.tamam"));
  // The first outcome button that the question offers; which one it is does not matter to this
  // test.
  sayfa_->tikla(sayfa_->ilkini_bul("#bugun-listesi .tamamlama-sorusu button.sonuc"));
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "takip_tarihi").empty(); }));
  ASSERT_TRUE(bekle([&] { return bugun()["sayac"] == ""; }));
  EXPECT_EQ(bugun()["liste"], json::array());
  // The focus goes to the first of the offered next dates, so a rep at the keyboard can go on
  // without searching for the place.
  EXPECT_EQ(js("document.activeElement.textContent + ' ' + document.activeElement.closest('li').className"),
            "Yarın sonraki");
  // Counted from the page's shifted day, as the button's choice is.
  const std::string uc_gun_sonra = gun_sonra(3);
  const int i = js("[...document.querySelectorAll('#bugun-listesi li.sonraki button')].findIndex(b =>"
                   "  b.textContent === '3 gün sonra')")
                    .get<int>();
  sayfa_->tikla(sayfa_->hepsini_bul("#bugun-listesi li.sonraki button").at(i));
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "takip_tarihi") == uc_gun_sonra; }));
  // With a new date in the future neither the call nor the offer remains in today's list.
  EXPECT_EQ(js("document.querySelectorAll('#bugun-listesi li').length"), 0);
}

// The exported file is read by the icalendar library in Python, so escaping and line folding are
// judged by a reader that the page's author did not write. A second export after removing a
// follow-up has to cancel the same event.
TEST_F(sayfa_takip, takvim_dosyasi_gercek_bir_takvim_okuyucusuyla_okunur) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  // Comma, semicolon and backslash have to be escaped in a calendar file, so all three are in the
  // note.
  not_yaz("Kuaför Ali", "Usta, sabahları; \\ dükkanda");
  ASSERT_TRUE(bekle([&] { return !lead_alani(kayitlar(), "Kuaför Ali", "not").empty(); }));
  js(takip_betigi("Kuaför Ali", "2031-05-02", "14:30", "Fiyat, teslim"));
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "takip_tarihi") == "2031-05-02"; }));
  // An empty time, so this follow-up becomes a whole-day event.
  js(takip_betigi("Berber Mehmet", "2031-05-05", "", ""));
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Berber Mehmet", "takip_tarihi") == "2031-05-05"; }));

  test_destek::gecici_klasor indirilenler{"dorvek_takvim_"};
  sayfa_->komut("Page.setDownloadBehavior",
                json({{"behavior", "allow"}, {"downloadPath", indirilenler.yol().string()}}).dump());
  sayfa_->tikla(sayfa_->ilkini_bul("#takvime-aktar"));
  const fs::path ics = indirilen(indirilenler.yol(), ".ics");
  ASSERT_FALSE(ics.empty());
  EXPECT_THAT(ics.filename().string(), StartsWith("dorvek_takip_"));
  // Each event as [summary, start, description, UID, SEQUENCE, STATUS], read by icalendar.
  const fs::path okuyucu = indirilenler.yol() / "oku.py";
  // The small program is written beside the download. Sorting makes the order of events
  // independent of the file.
  std::ofstream(okuyucu) << "import icalendar, json, sys\n"
                            "c = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
                            "print(json.dumps(sorted([[str(e['SUMMARY']), e.decoded('DTSTART').isoformat(),\n"
                            "  str(e.get('DESCRIPTION', '')), str(e['UID']), int(e.get('SEQUENCE', 0)),\n"
                            "  str(e.get('STATUS', ''))] for e in c.walk('VEVENT')])))\n";
  // Runs the reader in a shell, with both paths in single quotes because they are temporary paths
  // chosen elsewhere. Its output is JSON on one line.
  auto oku = [&](const fs::path& dosya) {
    const std::string komut =
        std::string(DORVEK_PYTHON3) + " '" + okuyucu.string() + "' '" + dosya.string() + "'";
    FILE* boru = popen(komut.c_str(), "r");
    EXPECT_NE(boru, nullptr);
    std::string cikti;
    char parca[4096];
    while (size_t n = fread(parca, 1, sizeof parca, boru)) cikti.append(parca, n);
    // A non-zero exit, for example from a file that the library refuses, fails here and shows what
    // was printed.
    EXPECT_EQ(pclose(boru), 0) << cikti;
    return json::parse(cikti);
  };
  const json ilk = oku(ics);
  json metinler = json::array();
  // Keeps summary, start and description. The UID, sequence and status are compared with the
  // second file instead, as their values are the page's own affair.
  for (const auto& o : ilk) metinler.push_back({o[0], o[1], o[2]});
  // The event without a time has a bare date, and the one with a time has the offset +03:00, not a
  // floating local time.
  EXPECT_EQ(
      metinler,
      json::array({{"Ara: Berber Mehmet (0216 555 00 00)", "2031-05-05",
                    "Telefon: 0216 555 00 00\nArama: kuaför · Kadıköy"},
                   {"Ara: Kuaför Ali (0532 123 45 67)", "2031-05-02T14:30:00+03:00",
                    "Telefon: 0532 123 45 67\nYapılacak: Fiyat, teslim\nNot: Usta, sabahları; \\ dükkanda\n"
                    "Arama: kuaför · Kadıköy"}}));

  // The follow-up removed: the next file cancels the same event, one change on.
  fs::remove(ics);
  const std::string satir = takibi_ac("Kuaför Ali");
  sayfa_->tikla(sayfa_->ilkini_bul(satir + " button.takip-kaldir"));
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "takip_tarihi").empty(); }));
  sayfa_->tikla(sayfa_->ilkini_bul("#takvime-aktar"));
  const fs::path ikinci = indirilen(indirilenler.yol(), ".ics");
  ASSERT_FALSE(ikinci.empty());
  const json sonra = oku(ikinci);
  // The cancelled event stays in the file beside the other one; leaving it out would not remove it
  // from a calendar that had already taken it in.
  ASSERT_EQ(sonra.size(), 2u);
  EXPECT_EQ(sonra[1][1], "2031-05-02T14:30:00+03:00");
  // The same UID and a higher sequence number are what lets a calendar recognise the entry as a
  // change to the one it has.
  EXPECT_EQ(sonra[1][3], ilk[1][3]);
  EXPECT_GT(sonra[1][4].get<int>(), ilk[1][4].get<int>());
  EXPECT_EQ(sonra[1][5], "CANCELLED");
  // The untouched follow-up is exported exactly as before, its sequence number included.
  EXPECT_EQ(sonra[0], ilk[0]);
}

// The page's storage interface is replaced by one that notes each request, since the browser's own
// decision could vary. The clock is then moved in steps to see when the backup reminder comes and
// when it does not.
TEST_F(sayfa_takip, ilk_adayla_kalici_depolama_istenir_ve_yedek_bir_hafta_sonra_hatirlatilir) {
  // The browser's answers to the page: not kept until the page asks, then kept.
  sayfa_->komut("Page.addScriptToEvaluateOnNewDocument",
                json({{"source",
                       "window.__kalicilik = []; StorageManager.prototype.persisted = function () {"
                       "  return Promise.resolve(window.__kalici === true); };"
                       "StorageManager.prototype.persist = function () { window.__kalicilik.push('istek');"
                       "  window.__kalici = true; return Promise.resolve(true); };"}})
                    .dump());
  // Read once the page has drawn the line (just after the book).
  auto durum = [&] {
    // The backup line is empty until the page has drawn it, so waiting for it keeps the other
    // values from being read too early.
    EXPECT_TRUE(bekle([&] { return js("document.getElementById('son-yedek').textContent !== ''") == true; }));
    return js(
        "({ kalicilik: document.getElementById('defter-kaliciligi').textContent, istekler: "
        "window.__kalicilik,"
        "   son: document.getElementById('son-yedek').textContent,"
        "   boyut: document.getElementById('defter-boyutu').textContent,"
        "   hatirlatma: !document.getElementById('yedek-hatirlatmasi').hidden })");
  };
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  json d = durum();
  EXPECT_EQ(d["kalicilik"],
            "Tarayıcı yer daralınca bu defteri silebilir; güvenli yol düzenli yedek almaktır.");
  EXPECT_EQ(d["istekler"], json::array());  // a bare visit asks nothing
  EXPECT_EQ(d["son"], "Son yedek: hiç alınmadı");
  EXPECT_EQ(d["boyut"], "0 aday, 0 KB");
  EXPECT_EQ(d["hatirlatma"], false);

  // Two leads are added one after the other, so a page that asked again on the second would leave
  // two requests in the list.
  for (int i : {0, 1}) {
    sayfa_->tikla(sayfa_->hepsini_bul("#sonuc-tablosu td.eylem button.ekle").at(i));
    ASSERT_TRUE(bekle([&] { return kayitlar().size() == static_cast<size_t>(i + 1); }));
  }
  ASSERT_TRUE(bekle([&] { return durum()["kalicilik"] == "Defter kalıcı olarak saklanıyor."; }));
  d = durum();
  EXPECT_EQ(d["istekler"], json::array({"istek"}));  // once, on the first lead
  // The size must not begin with 0 once there are leads; its exact value is left open.
  EXPECT_THAT(d["boyut"].get<std::string>(), testing::MatchesRegex("2 aday, [1-9][0-9]* KB"));
  EXPECT_EQ(d["hatirlatma"], false);  // a new book does not nag

  // A week on without a backup: the reminder, and its one click.
  saati_kaydir(8);
  ac();
  defter_hazir();
  // Eight days after the first lead without a backup, which is more than the week.
  ASSERT_EQ(durum()["hatirlatma"], true);
  test_destek::gecici_klasor indirilenler{"dorvek_yedek_"};
  sayfa_->komut("Page.setDownloadBehavior",
                json({{"behavior", "allow"}, {"downloadPath", indirilenler.yol().string()}}).dump());
  sayfa_->tikla(sayfa_->ilkini_bul("#hemen-yedek"));
  const fs::path yedek = indirilen(indirilenler.yol(), ".json");
  ASSERT_FALSE(yedek.empty());
  EXPECT_EQ(json::parse(std::ifstream(yedek))["adaylar"].size(), 2u);
  // The backup itself takes the reminder away, without a reload.
  ASSERT_TRUE(bekle([&] { return durum()["hatirlatma"] == false; }));
  d = durum();
  EXPECT_THAT(d["son"].get<std::string>(),
              testing::MatchesRegex("Son yedek: [0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9]{2}:[0-9]{2}"));

  // A change after it, and another week: reminded again; with no change, never.
  saati_kaydir(12);
  ac();
  defter_hazir();
  // Four days after the backup of day 8 and with no change since, so there is nothing to remind
  // of.
  EXPECT_EQ(durum()["hatirlatma"], false);
  durum_sec("Kuaför Ali", "Arandı");
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "durum") == "Arandı"; }));
  // Eight days after the backup, and this time with a change that the backup does not have.
  saati_kaydir(16);
  ac();
  defter_hazir();
  EXPECT_EQ(durum()["hatirlatma"], true);
}

// The focus is followed through the actions that remove or hide the element that had it. A focus
// lost that way would fall back to the body, and a keyboard user would start from the top.
TEST_F(sayfa_takip, odak_sonuc_gelince_ve_ekledikten_sonra_anlamli_bir_yerde_durur) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  // Names the focused element, with the business in front when it lies in a result row.
  auto odak = [&] {
    return js(
        "(() => { const e = document.activeElement, tr = e.closest('tr.kayit');"
        "  return (tr ? tr.dataset.firmaAdi + ': ' : '') + (e.id || e.textContent); })()");
  };
  EXPECT_EQ(odak(), "sonuc-ozeti");
  sayfa_->tikla(sayfa_->hepsini_bul("#sonuc-tablosu td.eylem button.ekle").at(0));
  ASSERT_TRUE(bekle([&] { return isaretler()[0] == "Defterde: Potansiyel"; }));
  EXPECT_EQ(odak(), "Berber Mehmet: Deftere ekle");  // the next row's button
  // Still index 2 for the third row: the first row's button is hidden but remains in the document
  // and in the list.
  sayfa_->tikla(sayfa_->hepsini_bul("#sonuc-tablosu td.eylem button.ekle").at(2));
  ASSERT_TRUE(bekle([&] { return isaretler()[2] == "Defterde: Potansiyel"; }));
  EXPECT_EQ(odak(), "Salon Işık: Defterde: Potansiyel");  // the last row: its new mark
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return isaretler()[1] == "Defterde: Potansiyel"; }));
  // The button that adds everything has done its work, so the focus goes to the summary of the
  // results.
  EXPECT_EQ(odak(), "sonuc-ozeti");

  // From the top of a freshly opened page the book is two Tab presses and Enter away.
  ac();
  defter_hazir();
  // One key press as a pair of down and up; `kod` is the key's virtual code, 9 for Tab and 13 for
  // Enter.
  auto tus = [&](const char* ad, int kod) {
    for (const char* tur : {"rawKeyDown", "keyUp"}) {
      sayfa_->komut("Input.dispatchKeyEvent",
                    json({{"type", tur}, {"key", ad}, {"code", ad}, {"windowsVirtualKeyCode", kod}}).dump());
    }
  };
  tus("Tab", 9);
  tus("Tab", 9);
  EXPECT_EQ(js("document.activeElement.textContent"), "Defterime geç");
  tus("Enter", 13);
  // The link moves the focus as well as the view, so the next Tab continues inside the book.
  ASSERT_TRUE(bekle([&] { return js("document.activeElement.id") == "defter-basligi"; }));
}

// Measures every visible control on a phone-sized page with one follow-up editor open: its size,
// whether two controls overlap, the page's width and the height of the rows.
TEST_F(sayfa_takip, telefonda_dokunma_hedefleri_en_az_44_piksel_bos_alanlar_gizli_satirlar_kisa) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  sayfa_->komut("Emulation.setDeviceMetricsOverride",
                R"({"width": 375, "height": 812, "deviceScaleFactor": 3, "mobile": true})");
  takibi_ac("Kuaför Ali");  // its fields count too
  // Controls inside a closed details element are left out, except those in its summary, because
  // they cannot be tapped. Two controls overlap only if their boxes share an area; touching edges
  // pass, and so does one control inside another.
  json s = js(
      "(() => { const kapali = e => { const d = e.closest('details'); return d && !d.open && "
      "!e.closest('summary'); };"
      "  const g = e => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden' && "
      "!kapali(e);"
      "  const hedefler = [...document.querySelectorAll('a, button, summary, select, input:not([type=file]),"
      "    textarea')].filter(g);"
      "  const kutu = e => e.getBoundingClientRect();"
      "  const ad = e => (e.textContent.trim() || e.getAttribute('aria-label') || e.className).slice(0, 40);"
      "  const kucuk = hedefler.filter(e => kutu(e).width < 44 || kutu(e).height < 44)"
      "    .map(e => ad(e) + ' ' + Math.round(kutu(e).width) + 'x' + Math.round(kutu(e).height));"
      "  const cakisan = [];"
      // The skip links and the undo bar are shown over the page, one at a time.
      "  const ustte = e => e.closest('.atla, #geri-al');"
      "  hedefler.forEach((a, i) => hedefler.slice(i + 1).forEach(b => { const x = kutu(a), y = kutu(b);"
      "    if (!ustte(a) && !ustte(b) && !a.contains(b) && !b.contains(a) && x.left < y.right && y.left < "
      "x.right && x.top < y.bottom"
      "        && y.top < x.bottom) cakisan.push(ad(a) + ' / ' + ad(b)); }));"
      "  return { sayi: hedefler.length, kucuk, cakisan, genislik: document.documentElement.scrollWidth,"
      "    tireler: [...document.querySelectorAll('#sonuc-tablosu tr.kayit td, #defter-satirlari td')]"
      "      .filter(td => g(td) && td.textContent.trim() === '-').length,"
      "    satir: [...document.querySelectorAll('#defter-satirlari tr')].filter(tr => !tr.querySelector("
      "      'details[open]')).map(tr => Math.round(tr.getBoundingClientRect().height)) }; })()");
  // Guards the checks below: with hardly any controls found, the lists of small and overlapping
  // ones would be empty for the wrong reason.
  EXPECT_GT(s["sayi"].get<int>(), 25);
  EXPECT_EQ(s["kucuk"], json::array());
  EXPECT_EQ(s["cakisan"], json::array());
  EXPECT_LE(s["genislik"].get<int>(), 375);
  EXPECT_EQ(s["tireler"], 0);  // a card leaves out what is not known
  // Three rows less the one whose editor is open, which is higher by its fields.
  ASSERT_EQ(s["satir"].size(), 2u);
  // About 330 px a lead before; a card now takes a line per thing to tap.
  for (const auto& h : s["satir"]) EXPECT_LE(h.get<int>(), 270) << s["satir"];
}

// Goes from the book back to the results: a status or follow-up kept in the book shows on the
// result, and the other way round. Then the print view is read with that status in it.
TEST_F(sayfa_takip, defterdeki_sonuc_defterin_durumunu_gosterir_yazdirilan_liste_sade) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->hepsini_bul("#sonuc-tablosu td.eylem button.ekle").at(0));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 1; }));
  durum_sec("Kuaför Ali", "Arandı");
  ASSERT_TRUE(bekle([&] { return isaretler()[0] == "Defterde: Arandı"; }));
  // The search delivered "Potansiyel" for all three; the first now shows what the book says and
  // the others are not in the book.
  EXPECT_EQ(js("[...document.querySelectorAll('#sonuc-tablosu tr.kayit td.durum .durum-metni')].map(td =>"
               "  td.textContent)"),
            json::array({"Arandı", "Potansiyel", "Potansiyel"}));
  // The follow-up is set right on the result, and the book has it.
  const std::string yarin = gun_sonra(1);
  sayfa_->tikla(sayfa_->ilkini_bul("#sonuc-tablosu tr.kayit td.durum details.takip summary"));
  ASSERT_TRUE(
      bekle([&] { return js("!!document.querySelector('#sonuc-tablosu .takip-alanlari')") == true; }));
  // The same helper as in the book, because the result row uses the same editor with the same
  // buttons.
  hizli_sec("#sonuc-tablosu tr.kayit:nth-child(1)", "Yarın");
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "takip_tarihi") == yarin; }));
  // The book's row has to follow a change that was made on the result, without a reload.
  ASSERT_TRUE(bekle([&] {
    return js("document.querySelector('#defter-satirlari details.takip summary').textContent")
               .get<std::string>()
               .find("Takip: ") == 0;
  }));
  EXPECT_THAT(js("document.querySelector('link[rel=icon]').href").get<std::string>(),
              StartsWith("data:image/png;base64,"));
  EXPECT_GT(js("document.querySelector('meta[name=description]').content.length").get<int>(), 20);

  sayfa_->komut("Emulation.setEmulatedMedia", R"({"media": "print"})");
  // innerText leaves out what the styles hide, unlike textContent, so it is close to what would be
  // on the paper.
  json p =
      js("(() => { const g = e => e.getClientRects().length > 0;"
         "  return { metin: document.body.innerText,"
         "    basliklar: [...document.querySelectorAll('#sonuc-tablosu thead th')].filter(g).map(t => "
         "t.textContent),"
         "    durumlar: [...document.querySelectorAll('#sonuc-tablosu td.durum')].filter(g).map(t => "
         "t.innerText.trim()),"
         "    notlar: [...document.querySelectorAll('#sonuc-tablosu td.yazdirma-sutunu')].filter(g)"
         "      .map(t => [t.textContent, t.getBoundingClientRect().width > 80]) }; })()");
  // Seven of the nine headings remain: the map link and the book's buttons are of no use on paper.
  EXPECT_EQ(p["basliklar"], json::array({"#", "Firma Adı", "Puan", "Telefon", "E-posta", "Durum", "Notlar"}));
  EXPECT_EQ(p["durumlar"], json::array({"Arandı", "Potansiyel", "Potansiyel"}));
  // The notes column is empty and wide enough to write in by hand.
  EXPECT_EQ(p["notlar"], json::array({{"", true}, {"", true}, {"", true}}));
  const std::string metin = p["metin"].get<std::string>();
  EXPECT_THAT(metin, HasSubstr("0532 123 45 67"));
  EXPECT_THAT(metin, testing::Not(HasSubstr("WhatsApp")));
  size_t kac = 0;
  // Counts how often the place occurs. It should be said once on the sheet, in the line about the
  // search.
  for (size_t i = metin.find("Kadıköy"); i != std::string::npos; i = metin.find("Kadıköy", i + 1)) ++kac;
  EXPECT_EQ(kac, 1u) << metin;
}

// The list is sorted by change, but a row that moved while the rep was typing in it would carry
// the caret away. So the new order has to wait until the focus has left the row.
TEST_F(sayfa_takip, duzenleme_bitince_son_degisen_uste_cikar_imlecin_altinda_kaymaz) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  auto adlar = [&] {
    json a = json::array();
    for (const auto& s : defter_satirlari()) a.push_back(s["ad"]);
    return a;
  };
  const json once = adlar();
  // The last row is edited, because its move to the top is the largest one and cannot be missed.
  const std::string son = once[2].get<std::string>();
  not_yaz(son, "Perşembe ara");
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), son, "not") == "Perşembe ara"; }));
  // Waits until the page itself says "saved". From that moment on it could have sorted the list
  // again, which the next check rules out.
  ASSERT_TRUE(bekle([&] {
    return js("document.activeElement.closest('tr').querySelector('.kayit-durumu').textContent") ==
           "Kaydedildi";
  }));
  EXPECT_EQ(adlar(), once);  // the rep is still in the row
  // Clicking the search box takes the focus out of the row, which is the signal to sort.
  sayfa_->tikla(sayfa_->ilkini_bul("#defter-ara"));
  ASSERT_TRUE(bekle([&] { return adlar()[0] == son; }));
  EXPECT_EQ(adlar(), json::array({son, once[0], once[1]}));
}

// The editor opens with the follow-up as stored, whoever stored it (this
// page before a reload, another tab), and a change of one field, or a
// quick choice, leaves the others as they are.
TEST_F(sayfa_takip, takip_duzenleyicisi_saklanan_takiple_acilir_bir_alan_digerlerini_silmez) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  js(takip_betigi("Kuaför Ali", "2031-05-02", "14:30", "Numune götür; önlük, bardak"));
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "takip_tarihi") == "2031-05-02"; }));
  // Date, time and text from one reading of the database, so the three belong together.
  auto saklanan = [&] {
    const json k = kayitlar();
    return json::array({lead_alani(k, "Kuaför Ali", "takip_tarihi"),
                        lead_alani(k, "Kuaför Ali", "takip_saati"),
                        lead_alani(k, "Kuaför Ali", "takip_notu")});
  };
  auto alanlar = [&](const std::string& satir, tarayici::sayfa* s = nullptr) {
    // null until the editor's fields are made, which opening it does a moment after the click
    return js("['.takip-tarihi', '.takip-saati', '.takip-notu'].map(c => document.querySelector('" + satir +
                  " ' + c)?.value ?? null)",
              s);
  };
  // Sets one field as if it had been edited and left; the other fields of the editor get no event.
  auto degistir = [&](const std::string& satir, const std::string& sinif, const std::string& deger) {
    js("(() => { const g = document.querySelector('" + satir + " " + sinif +
       "'); g.focus(); g.value = " + json(deger).dump() + "; g.dispatchEvent(new Event('change')); })()");
  };

  ac();
  defter_hazir();
  std::string satir = takibi_ac("Kuaför Ali");
  // The page was opened afresh, so these values came out of the database and not from what was
  // typed before.
  EXPECT_EQ(alanlar(satir), json::array({"2031-05-02", "14:30", "Numune götür; önlük, bardak"}));

  degistir(satir, ".takip-saati", "09:15");
  ASSERT_TRUE(bekle([&] { return saklanan()[1] == "09:15"; }));
  // The whole triple is compared after each single change, because an editor that stored all its
  // fields from a stale copy would show up in the other two.
  EXPECT_EQ(saklanan(), json::array({"2031-05-02", "09:15", "Numune götür; önlük, bardak"}));
  degistir(satir, ".takip-tarihi", "2031-06-01");
  ASSERT_TRUE(bekle([&] { return saklanan()[0] == "2031-06-01"; }));
  EXPECT_EQ(saklanan(), json::array({"2031-06-01", "09:15", "Numune götür; önlük, bardak"}));
  sayfa_->tikla(sayfa_->ilkini_bul(satir + " input.takip-notu"));
  // Selecting the old text first makes the inserted one replace it instead of joining it.
  js("document.activeElement.select()");
  sayfa_->komut("Input.insertText", json({{"text", "Katalog bırak"}}).dump());
  ASSERT_TRUE(bekle([&] { return saklanan()[2] == "Katalog bırak"; }));
  EXPECT_EQ(saklanan(), json::array({"2031-06-01", "09:15", "Katalog bırak"}));

  for (const auto& [secim, gun] : {std::pair{"Yarın", 1}, std::pair{"3 gün sonra", 3}}) {
    const std::string beklenen = gun_sonra(gun);
    hizli_sec(satir, secim);
    ASSERT_TRUE(bekle([&] { return saklanan()[0] == beklenen; })) << secim;
    EXPECT_EQ(saklanan(), json::array({beklenen, "09:15", "Katalog bırak"})) << secim;
  }
  // A date far ahead, so that the change made by the next quick choice can be recognised without
  // knowing its result beforehand.
  degistir(satir, ".takip-tarihi", "2031-01-01");
  ASSERT_TRUE(bekle([&] { return saklanan()[0] == "2031-01-01"; }));
  hizli_sec(satir, "Gelecek hafta");
  ASSERT_TRUE(bekle([&] { return saklanan()[0] != "2031-01-01"; }));
  // Gives the weekday and the distance from today in days. Both dates are at local midnight, and
  // rounding absorbs an hour gained or lost by a change of clocks between them.
  const json hafta = js("(() => { const [y, a, g] = " + json(saklanan()[0]).dump() +
                        ".split('-').map(Number); const t = new Date(y, a - 1, g), b = new Date();"
                        "  b.setHours(0, 0, 0, 0); return [t.getDay(), Math.round((t - b) / 864e5)]; })()");
  // getDay() gives 1 for Monday. The coming Monday is one to seven days away; it is seven when
  // today is a Monday.
  EXPECT_EQ(hafta[0], 1) << saklanan();  // a Monday
  EXPECT_GE(hafta[1].get<int>(), 1);
  EXPECT_LE(hafta[1].get<int>(), 7);
  EXPECT_EQ(saklanan()[1], "09:15");
  EXPECT_EQ(saklanan()[2], "Katalog bırak");

  // Another tab, open on the same editor: it follows this tab's change, and
  // its own change of the time keeps this tab's text.
  tarayici::sayfa ikinci = surucu_.yeni_sayfa();
  ac(&ikinci);
  defter_hazir(&ikinci);
  // The second tab has its own row order, so the position is looked up there and not taken from
  // `satir`.
  const std::string ikinci_satir =
      "#defter-satirlari tr:nth-child(" +
      std::to_string(js("[...document.querySelectorAll('#defter-satirlari tr')].findIndex(tr =>"
                        "  tr.querySelector('.ad').textContent === 'Kuaför Ali')",
                        &ikinci)
                         .get<int>() +
                     1) +
      ")";
  ikinci.tikla(ikinci.ilkini_bul(ikinci_satir + " details.takip summary"));
  // Waits for the last field as a sign that the editor has been filled, then compares all three
  // with the database.
  ASSERT_TRUE(bekle([&] { return alanlar(ikinci_satir, &ikinci)[2] == "Katalog bırak"; }));
  EXPECT_EQ(alanlar(ikinci_satir, &ikinci), saklanan());
  sayfa_->tikla(sayfa_->ilkini_bul(satir + " input.takip-notu"));
  js("document.activeElement.select()");
  sayfa_->komut("Input.insertText", json({{"text", "Önlük bedenlerini sor"}}).dump());
  ASSERT_TRUE(bekle([&] { return saklanan()[2] == "Önlük bedenlerini sor"; }));
  ASSERT_TRUE(bekle([&] { return alanlar(ikinci_satir, &ikinci)[2] == "Önlük bedenlerini sor"; }));
  // The second tab changes the time alone, right after it received the first tab's text. It must
  // not bring back an older text.
  js("(() => { const g = document.querySelector('" + ikinci_satir +
         " .takip-saati'); g.value = '16:45'; g.dispatchEvent(new Event('change')); })()",
     &ikinci);
  ASSERT_TRUE(bekle([&] { return saklanan()[1] == "16:45"; }));
  EXPECT_EQ(saklanan()[2], "Önlük bedenlerini sor");
  ASSERT_TRUE(bekle([&] { return alanlar(satir)[1] == "16:45"; }));
}

// One editor is open at a time; the quick choices come right after its
// summary, and Escape closes it with the focus back on the summary.
TEST_F(sayfa_takip, tek_takip_duzenleyicisi_acik_kalir_escape_kapatip_ozete_doner) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  // Sends one key as down and up, for Tab and Escape alike.
  auto tus = [&](const char* ad, int kod) {
    for (const char* tur : {"rawKeyDown", "keyUp"}) {
      sayfa_->komut("Input.dispatchKeyEvent",
                    json({{"type", tur}, {"key", ad}, {"code", ad}, {"windowsVirtualKeyCode", kod}}).dump());
    }
  };
  // Lists the open editors by name across both tables; "sonuç" in front marks one in the results,
  // where the row has no .ad element.
  auto acik = [&] {
    return js(
        "[...document.querySelectorAll('details.takip[open]')].map(d =>"
        "  d.closest('tr').querySelector('.ad') ? d.closest('tr').querySelector('.ad').textContent :"
        "  'sonuç ' + d.closest('tr').dataset.firmaAdi)");
  };
  takibi_ac("Kuaför Ali");
  EXPECT_EQ(acik(), json::array({"Kuaför Ali"}));
  const std::string berber = takibi_ac("Berber Mehmet");
  // The first editor closes by an event of its own, so the list is polled and may briefly hold two
  // names. The name list is printed on failure.
  ASSERT_TRUE(bekle([&] { return acik() == json::array({"Berber Mehmet"}); })) << acik();
  // The result's editor of a lead in the book counts as one too.
  sayfa_->tikla(sayfa_->ilkini_bul("#sonuc-tablosu tr.kayit td.durum details.takip summary"));
  ASSERT_TRUE(bekle([&] { return acik() == json::array({"sonuç Kuaför Ali"}); })) << acik();

  // Returns to the book's editor. The rows have not been changed in this test, so the selector
  // kept in `berber` still points to the same row.
  takibi_ac("Berber Mehmet");
  js("document.querySelector('" + berber + " details.takip summary').focus()");
  tus("Tab", 9);
  EXPECT_EQ(js("document.activeElement.textContent"), "Yarın");
  tus("Tab", 9);
  EXPECT_EQ(js("document.activeElement.textContent"), "3 gün sonra");
  // Pressed while the focus is on a quick choice inside the editor, which would be lost when the
  // editor closes.
  tus("Escape", 27);
  ASSERT_TRUE(bekle([&] { return acik() == json::array(); }));
  EXPECT_EQ(js("document.activeElement === document.querySelector('" + berber + " details.takip summary')"),
            true);
}

// The call list is printed as the table, whatever the paper leaves of the
// screen's width: read back from Chromium's own PDF on A4 (with its default
// margins and with none) and on Letter, all portrait.
TEST_F(sayfa_takip, yazdirilan_liste_a4_ve_letter_kagidinda_tablodur_telefon_bolunmez) {
  // A name long enough to need several lines, with the longest written form of a telephone beside
  // it.
  firmalar_.push_back({"Kırtasiye Dünyası Toptan ve Perakende Satış Mağazası", "-", "+90 (216) 444 55 66",
                       "-", "Potansiyel", "https://www.google.com/maps/place/Kirtasiye"});
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->hepsini_bul("#sonuc-tablosu td.eylem button").at(0));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 1; }));
  durum_sec("Kuaför Ali", "Arandı");
  ASSERT_TRUE(bekle([&] { return isaretler()[0] == "Defterde: Arandı"; }));

  test_destek::gecici_klasor klasor{"dorvek_yazdir_"};
  // A paper format for the PDF; `kenarsiz` asks for no margins, which leaves the page wider than
  // the default does.
  struct kagit {
    const char* ad;
    double genislik, yukseklik;  // inches
    bool kenarsiz;
  };
  for (const kagit& k : {kagit{"A4", 8.27, 11.69, false}, kagit{"A4 kenarsız", 8.27, 11.69, true},
                         kagit{"Letter", 8.5, 11, false}}) {
    json ayar = {{"paperWidth", k.genislik}, {"paperHeight", k.yukseklik}, {"landscape", false}};
    if (k.kenarsiz) {
      for (const char* m : {"marginTop", "marginBottom", "marginLeft", "marginRight"}) ayar[m] = 0;
    }
    // The command returns the PDF as base64 inside JSON. It is decoded by the shell command below.
    const json pdf = json::parse(sayfa_->komut("Page.printToPDF", ayar.dump()));
    const fs::path b64 = klasor.yol() / "liste.b64";
    std::ofstream(b64, std::ios::binary) << pdf["data"].get<std::string>();
    // pdftotext with -layout keeps words of one printed line on one line of text. That is what
    // makes "on the same line" something the test can check.
    const std::string komut = "base64 -d '" + b64.string() + "' > '" + (klasor.yol() / "liste.pdf").string() +
                              "' && pdftotext -layout '" + (klasor.yol() / "liste.pdf").string() + "' -";
    FILE* boru = popen(komut.c_str(), "r");
    ASSERT_NE(boru, nullptr);
    std::string metin;
    char parca[4096];
    while (size_t n = fread(parca, 1, sizeof parca, boru)) metin.append(parca, n);
    // The exit status covers both programs, because the second runs only if the first succeeded.
    ASSERT_EQ(pclose(boru), 0) << k.ad << ": " << metin;

    std::vector<std::string> satirlar;
    // Splits the text at line ends; a last line without one is taken up to the end of the text.
    for (size_t i = 0, j; i < metin.size(); i = j + 1) {
      j = metin.find('\n', i);
      if (j == std::string::npos) j = metin.size();
      satirlar.push_back(metin.substr(i, j - i));
    }
    // Returns all the lines with the given part, so a caller can also demand that there is exactly
    // one.
    auto satiri = [&](const std::string& parca) {
      std::vector<std::string> bulunan;
      for (const auto& s : satirlar) {
        if (s.find(parca) != std::string::npos) bulunan.push_back(s);
      }
      return bulunan;
    };
    // The header with its Notlar column, and each business on one line of
    // its own with its whole number and the book's status.
    const auto baslik = satiri("Firma Adı");
    // Exactly one heading line. None would mean that the table had turned into the cards used on
    // narrow screens.
    ASSERT_EQ(baslik.size(), 1u) << k.ad << ":\n" << metin;
    EXPECT_THAT(baslik[0], HasSubstr("Telefon")) << k.ad;
    EXPECT_THAT(baslik[0], HasSubstr("Notlar")) << k.ad;
    // The long name is looked for by its first word, as the rest may wrap to further lines. An
    // empty expectation matches every line, so it says that nothing is checked there.
    for (const auto& [ad, telefon, durum] :
         {std::tuple{"Kuaför Ali", "0532 123 45 67", "Arandı"},
          std::tuple{"Berber Mehmet", "0216 555 00 00", ""}, std::tuple{"Salon Işık", "", ""},
          std::tuple{"Kırtasiye", "0216 444 55 66", ""}}) {
      const auto s = satiri(ad);
      ASSERT_EQ(s.size(), 1u) << k.ad << ": " << ad << "\n" << metin;
      EXPECT_THAT(s[0], HasSubstr(telefon)) << k.ad << ":\n" << metin;
      EXPECT_THAT(s[0], HasSubstr(durum)) << k.ad;
    }
    for (const char* yok :
         {"Haritada aç", "WhatsApp", "Harita:", "Deftere ekle", "Takip", "CSV indir", "Defterim"}) {
      EXPECT_THAT(metin, testing::Not(HasSubstr(yok))) << k.ad << ":\n" << metin;
    }
    EXPECT_EQ(satiri("Kadıköy").size(), 1u) << k.ad << ":\n" << metin;  // the search said once
  }
}

// A listing whose label named nobody is still a lead: stored, counted,
// listed as "İsimsiz", exported, and read back after a reload.
TEST_F(sayfa_defter, isimsiz_sonuclar_aday_olarak_saklanir_sayilir_ve_disa_aktarilir) {
  // Two listings without a name. One has a telephone and the other has none, and their different
  // places give them different keys.
  firmalar_.push_back(
      {"", "-", "0532 000 11 22", "-", "Potansiyel", "https://www.google.com/maps/place/A/@1,2,17z"});
  firmalar_.push_back({"", "-", "-", "-", "Potansiyel", "https://www.google.com/maps/place/B/@3,4,17z"});
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  // slice(3) skips the fixture's three default rows.
  EXPECT_EQ(js("[...document.querySelectorAll('tr.kayit td.firma')].slice(3).map(td => td.textContent)"),
            json::array({"İsimsiz", "İsimsiz"}));
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 5; }));
  EXPECT_EQ(js("document.getElementById('sonuc-mesaji').textContent"), "5 aday deftere eklendi.");
  EXPECT_EQ(kayitlar().size(), 5u);
  EXPECT_EQ(isaretler(), json::array({"Defterde: Potansiyel", "Defterde: Potansiyel", "Defterde: Potansiyel",
                                      "Defterde: Potansiyel", "Defterde: Potansiyel"}));

  // Gathers what the book says of itself in five places, so that the same expectation can be used
  // before and after a reload.
  auto defter = [&] {
    json adlar = json::array();
    for (const auto& s : defter_satirlari()) adlar.push_back(s["ad"]);
    std::sort(adlar.begin(), adlar.end());
    return json(
        {{"adlar", adlar},
         {"ozet", js("document.getElementById('defter-ozeti').textContent")},
         {"hepsi", js("document.querySelector('#defter-durum option').textContent")},
         {"bozuk", js("document.getElementById('bozuk-kayitlar').hidden")},
         {"csv", js("window.dorvek.defter.csv().split('\\r\\n').slice(1, -1).map(s => s.split(';')[0])"
                    "  .sort()")}});
  };
  // The screen shows "İsimsiz", while the export keeps the cell empty: the word is a label and not
  // part of the record. The names are sorted by bytes, which puts İ last.
  const json beklenen = {{"adlar", {"Berber Mehmet", "Kuaför Ali", "Salon Işık", "İsimsiz", "İsimsiz"}},
                         {"ozet", "5 aday."},
                         {"hepsi", "Tüm durumlar (5)"},
                         {"bozuk", true},
                         {"csv", {"\"\"", "\"\"", "\"Berber Mehmet\"", "\"Kuaför Ali\"", "\"Salon Işık\""}}};
  EXPECT_EQ(defter(), beklenen);
  ac();
  defter_hazir();
  EXPECT_EQ(defter(), beklenen);

  // A record of the same shape stored before a lead without a name was
  // readable: now a lead like any other.
  js("new Promise((tamam, red) => { const r = indexedDB.open('dorvek-defter'); r.onsuccess = () => {"
     "  const tx = r.result.transaction('adaylar', 'readwrite'), d = tx.objectStore('adaylar');"
     "  d.put({ sema: 1, firma_adi: '', puan: '-', telefon: '0216 111 22 33', mail: '-', durum: 'Arandı',"
     "    link: '-', sektor: 'eczane', il_ilce: 'Fatih', not: 'eski', eklenme: '2024-01-01T00:00:00.000Z',"
     "    degisim: '2024-01-01T00:00:00.000Z' }, 'ad:|02161112233');"
     "  tx.oncomplete = () => { r.result.close(); tamam(true); }; tx.onabort = () => red(tx.error); }; })");
  ac();
  defter_hazir();
  // Six leads, counting the one written straight into the store. That no unreadable record is
  // shown means it was taken as a lead.
  EXPECT_EQ(defter()["hepsi"], "Tüm durumlar (6)");
  EXPECT_EQ(defter()["bozuk"], true);
}

// "Sil", of a lead or of an unreadable record, and "Tümünü deftere ekle"
// can be undone for a while; an undone delete brings back the record as
// it was stored, fields this page does not know included.
TEST_F(sayfa_defter, silinen_ve_topluca_eklenen_geri_alinir_kayit_oldugu_gibi_doner) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  // Reads the undo bar, with an empty text when it is hidden.
  auto geri_al = [&] {
    return js(
        "document.getElementById('geri-al').hidden ? '' : "
        "document.getElementById('geri-al-metni').textContent");
  };
  EXPECT_EQ(geri_al(), "3 aday deftere eklendi.");
  sayfa_->tikla(sayfa_->ilkini_bul("#geri-al-dugmesi"));
  // Undoing the bulk add has to empty the database and not only the rows on screen.
  ASSERT_TRUE(bekle([&] { return kayitlar().empty(); }));
  EXPECT_EQ(defter_satirlari().size(), 0u);
  EXPECT_EQ(isaretler(), json::array({"ekle", "ekle", "ekle"}));

  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  durum_sec("Kuaför Ali", "Teklif verildi");
  not_yaz("Kuaför Ali", "Önlük 20 adet");
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "not") == "Önlük 20 adet"; }));
  js(takip_betigi("Kuaför Ali", "2031-05-02", "14:30", "Fiyatı sor"));
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "takip_tarihi") == "2031-05-02"; }));
  // A call, as the call log stores it in the record.
  js("new Promise((tamam, red) => { const r = indexedDB.open('dorvek-defter'); r.onsuccess = () => {"
     "  const tx = r.result.transaction('adaylar', 'readwrite'), d = tx.objectStore('adaylar');"
     "  d.openCursor().onsuccess = e => { const c = e.target.result; if (!c) return;"
     "    if (c.value.firma_adi === 'Kuaför Ali') c.update(Object.assign(c.value, { gorusmeler: [{ zaman:"
     "      '2026-12-18T10:00:00.000Z', sonuc: 'Ulaşılamadı', not: 'Öğlen ara' }] })); c.continue(); };"
     "  tx.oncomplete = () => { r.result.close(); tamam(true); }; tx.onabort = () => red(tx.error); }; })");
  // Opens a new document, so the page reads the call that was written past it and knows the record
  // in its present form.
  ara("kuaför", "Kadıköy");
  defter_hazir();
  // Everything that has to come back, down to the fields written directly into the record.
  const json once = kayitlar();

  js("window.confirm = () => true");
  // The position is looked up because the edits have moved the row; the delete buttons come one
  // per row in the same order.
  const int sira = js("[...document.querySelectorAll('#defter-satirlari tr')].findIndex(tr =>"
                      "  tr.querySelector('.ad').textContent === 'Kuaför Ali')")
                       .get<int>();
  sayfa_->tikla(sayfa_->hepsini_bul("#defter-satirlari tr button.tehlike").at(sira));
  ASSERT_TRUE(bekle([&] { return kayitlar().size() == 2; }));
  EXPECT_EQ(geri_al(), "“Kuaför Ali” defterden silindi.");
  // The row that had the focus is gone, so the focus moves to the button that can bring it back.
  EXPECT_EQ(js("document.activeElement.id"), "geri-al-dugmesi");
  EXPECT_EQ(isaretler()[0], "ekle");
  sayfa_->tikla(sayfa_->ilkini_bul("#geri-al-dugmesi"));
  ASSERT_TRUE(bekle([&] { return kayitlar().size() == 3; }));
  // Compares keys and whole records, so times, follow-up and calls must be the same as before and
  // the restored lead must not be stamped as changed.
  EXPECT_EQ(kayitlar(), once);
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  EXPECT_EQ(geri_al(), "");
  EXPECT_EQ(isaretler()[0], "Defterde: Teklif verildi");
  EXPECT_EQ(js("document.activeElement.closest('tr') && document.activeElement.closest('tr')"
               "  .querySelector('.ad').textContent"),
            "Kuaför Ali");

  // An unreadable record can be removed, and brought back the same way.
  js("new Promise((tamam, red) => { const r = indexedDB.open('dorvek-defter'); r.onsuccess = () => {"
     "  const tx = r.result.transaction('adaylar', 'readwrite');"
     "  tx.objectStore('adaylar').put({ ad: 'eski biçim' }, 'garip');"
     "  tx.oncomplete = () => { r.result.close(); tamam(true); }; tx.onabort = () => red(tx.error); }; })");
  ac();
  defter_hazir();
  ASSERT_EQ(bozuk_listesi(), json::array({"garip{\"ad\":\"eski biçim\"}"}));
  // The override was lost with the document replaced above and has to be set again.
  js("window.confirm = () => true");
  sayfa_->tikla(sayfa_->ilkini_bul("#bozuk-listesi button"));
  ASSERT_TRUE(bekle([&] { return kayitlar().size() == 3; }));
  EXPECT_EQ(js("document.getElementById('bozuk-kayitlar').hidden"), true);
  EXPECT_EQ(geri_al(), "Okunamayan kayıt silindi.");
  sayfa_->tikla(sayfa_->ilkini_bul("#geri-al-dugmesi"));
  ASSERT_TRUE(bekle([&] { return kayitlar().size() == 4; }));
  // The value returns under its own key and in its old shape, although the page cannot interpret
  // it.
  EXPECT_THAT(kayitlar(), testing::Contains(json::array({"garip", {{"ad", "eski biçim"}}})));
  EXPECT_EQ(bozuk_listesi(), json::array({"garip{\"ad\":\"eski biçim\"}"}));
}

// Until the book has been read nothing on the results says "Kaydedilmedi":
// here it is never read, as a database that does not answer.
TEST_F(sayfa_defter, defter_okunmadan_kaydedilmedi_gorunmez) {
  // open() returns a plain object on which no event ever fires, so the book neither opens nor
  // fails.
  sayfa_->komut("Page.addScriptToEvaluateOnNewDocument",
                json({{"source", "indexedDB.open = () => ({});"}}).dump());
  ac();
  ara("kuaför", "Kadıköy");
  // Without rows the check below would find no visible text for a trivial reason.
  ASSERT_EQ(js("document.querySelectorAll('#sonuc-tablosu td.eylem').length"), 3);
  // Elements without a box are not shown, so the texts may be in the document as long as none is
  // drawn.
  EXPECT_EQ(js("[...document.querySelectorAll('.kaydedilmedi')].filter(e => e.getClientRects().length > 0)"
               "  .length"),
            0);
}

// From 320 px on, no text is wider than the screen: a web address in a
// note, in what to do, or as a business's name.
TEST_F(sayfa_takip, uzun_bir_kelime_dar_ekranda_sayfayi_genisletmez) {
  // One long run without spaces. A browser does not break it by itself everywhere it would need
  // to, so it widens its box unless the styles allow a break.
  const std::string uzun =
      "https://www.example.com/katalog/islak-mendil-kagit-bardak-onluk-fiyat-listesi-2026.pdf";
  firmalar_.push_back({"Kırtasiye" + uzun, "-", "0532 111 22 33", "-", "Potansiyel", uzun});
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 4; }));
  not_yaz("Kuaför Ali", "Fiyatlar: " + uzun);
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "not").size() > 20; }));
  // The follow-up is for today, so that its text also appears in the list of today's calls.
  const std::string bugun_gun = gun_sonra(0);
  js(takip_betigi("Kuaför Ali", bugun_gun, "", "Gönder: " + uzun));
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "takip_notu").size() > 20; }));
  ASSERT_TRUE(bekle([&] { return js("document.querySelectorAll('#bugun-listesi li').length") == 1; }));
  js("document.getElementById('defter-ara').focus()");  // the list is laid out again
  for (int genislik : {320, 375}) {
    sayfa_->komut(
        "Emulation.setDeviceMetricsOverride",
        json({{"width", genislik}, {"height", 740}, {"deviceScaleFactor", 2}, {"mobile", true}}).dump());
    // Opened in the first round and left as it is in the second, since takibi_ac() clicks a closed
    // editor only.
    takibi_ac("Kuaför Ali");  // the summary and the fields show the text too
    EXPECT_LE(js("document.documentElement.scrollWidth").get<int>(), genislik);
    // Looks for the elements themselves, as an overflow may be cut off without widening the page.
    // Half a pixel is allowed for rounding, the table's heading is left out, and at most five
    // culprits are named.
    const json tasan =
        js("[...document.querySelectorAll('main *')].filter(e => e.getClientRects().length &&"
           "  !e.closest('thead') && e.getBoundingClientRect().right > " +
           std::to_string(genislik) +
           " + 0.5).map(e => e.tagName + '.' +"
           "  e.className).slice(0, 5)");
    EXPECT_EQ(tasan, json::array()) << genislik;
  }
}

// ---- The call log ----------------------------------------------------------

class sayfa_gorusme : public sayfa_takip {
 protected:
  // The selector of a lead's row in the book.
  std::string satir(const std::string& ad) {
    // Looked up afresh on each call, because logging a call or changing a status can move the row.
    // Callers ask again instead of keeping the selector.
    const int sira = satir_sirasi(ad);
    EXPECT_GE(sira, 0) << ad;
    return "#defter-satirlari tr:nth-child(" + std::to_string(sira + 1) + ")";
  }

  // Logs a call in the box under `kutu` as the rep does: "Görüşme ekle", a
  // note typed, one outcome clicked.
  void gorusme_ekle(const std::string& kutu, const std::string& sonuc, const std::string& not_metni) {
    sayfa_->tikla(sayfa_->ilkini_bul(kutu + " button.gorusme-ekle"));
    // The box opens with the focus in its note field. The text goes to whatever has the focus, so
    // typing must wait for that.
    ASSERT_TRUE(bekle([&] { return js("document.activeElement.className") == "gorusme-notu"; }));
    if (!not_metni.empty()) sayfa_->komut("Input.insertText", json({{"text", not_metni}}).dump());
    // Choosing an outcome stores the call with the note typed so far. JSON quoting is used for the
    // attribute's value because outcomes may contain a space, as in "Yanlış numara".
    sayfa_->tikla(sayfa_->ilkini_bul(kutu + " button.sonuc[data-sonuc=" + json(sonuc).dump() + "]"));
  }

  json gorusmeler(const std::string& ad) {
    for (const auto& c : kayitlar()) {
      // Returns the list of calls as stored, or null for an unknown lead. The field itself has to
      // be in the record, as a constant JSON object is read with [].
      if (c[1].value("firma_adi", "") == ad) return c[1]["gorusmeler"];
    }
    return nullptr;
  }

  // What the lead's row says of its calls: the last one, the log's summary.
  json satirdaki(const std::string& ad) {
    const std::string s = satir(ad);
    // Two texts, the last call and the summary of the log; a hidden part counts as empty, which is
    // how a lead without calls reads.
    return js("(() => { const k = document.querySelector('" + s +
              " .gorusme'); const son = k.querySelector('.son-gorusme');"
              "  const g = k.querySelector('details.gorusme-gecmisi');"
              "  return [son.hidden ? '' : son.textContent, g.hidden ? '' : "
              "g.querySelector('summary').textContent];"
              "})()");
  }

  void suz(const std::string& deger) {
    // The braces make a block, so `s` stays local and the script can run several times in the same
    // document.
    js("{ const s = document.getElementById('defter-gorusme'); s.value = " + json(deger).dump() +
       "; s.dispatchEvent(new Event('change')); }");
  }

  json adlar() {
    json a = json::array();
    for (const auto& s : defter_satirlari()) a.push_back(s["ad"]);
    // Sorted by bytes to be independent of the book's order by change.
    std::sort(a.begin(), a.end());
    return a;
  }
};

// A call can be logged in three places: on the book's row, on a result, and when finishing one of
// today's calls. Each is tried once, and after a reload the last call, the count and the filters
// have to be the same.
TEST_F(sayfa_gorusme, gorusme_defterde_sonucta_ve_bugun_aranacaklarda_kaydedilir_yenilemeden_sag_cikar) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  EXPECT_EQ(satirdaki("Kuaför Ali"), json::array({"", ""}));

  // On the book's row: a call that did not reach, with a note. A lead not
  // yet called is now "Arandı".
  gorusme_ekle(satir("Kuaför Ali"), "Ulaşılamadı", "akşam tekrar");
  ASSERT_TRUE(bekle([&] { return gorusmeler("Kuaför Ali").size() == 1; }));
  json g = gorusmeler("Kuaför Ali")[0];
  EXPECT_EQ(g["sonuc"], "Ulaşılamadı");
  EXPECT_EQ(g["not"], "akşam tekrar");
  EXPECT_EQ(lead_alani(kayitlar(), "Kuaför Ali", "durum"), "Arandı");
  ASSERT_TRUE(bekle([&] { return satirdaki("Kuaför Ali")[1] == "Görüşmeler (1)"; }));
  // The hour and minute are computed in the page from the stored time, so the expected text is in
  // the browser's own time zone, as the page's text is.
  const std::string saat = js("(() => { const t = new Date(" + g["zaman"].dump() +
                              "); return String(t.getHours()).padStart(2, '0') + ':' + "
                              "String(t.getMinutes()).padStart(2, '0'); })()")
                               .get<std::string>();
  EXPECT_EQ(satirdaki("Kuaför Ali")[0], "Son görüşme: bugün " + saat + " · Ulaşılamadı");
  // The list in the row has followed the status that the call changed in the database.
  EXPECT_EQ(defter_satirlari()[satir_sirasi("Kuaför Ali")]["durum"], "Arandı");

  // On a result that is in the book; a status the rep set stays.
  durum_sec("Berber Mehmet", "İlgileniyor");
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Berber Mehmet", "durum") == "İlgileniyor"; }));
  gorusme_ekle("#sonuc-tablosu tr.kayit:nth-child(2) td.eylem", "Görüşüldü", "");
  ASSERT_TRUE(bekle([&] { return gorusmeler("Berber Mehmet").size() == 1; }));
  // Only a lead still at its first status is moved to "Arandı" by a call; a status chosen by the
  // rep says more and stays.
  EXPECT_EQ(lead_alani(kayitlar(), "Berber Mehmet", "durum"), "İlgileniyor");
  ASSERT_TRUE(bekle([&] { return satirdaki("Berber Mehmet")[1] == "Görüşmeler (1)"; }));
  EXPECT_THAT(js("document.querySelector('#sonuc-tablosu tr.kayit:nth-child(2) .son-gorusme').textContent")
                  .get<std::string>(),
              testing::EndsWith(" · Görüşüldü"));

  // The filters.
  suz("hic");
  // "hic" selects leads without a call, and the other two have one each by now.
  EXPECT_EQ(adlar(), json::array({"Salon Işık"}));
  suz("ulasilamadi");
  EXPECT_EQ(adlar(), json::array({"Kuaför Ali"}));
  suz("");
  // A second call: the last one is now that, and the whole log opens on demand, newest first.
  gorusme_ekle(satir("Kuaför Ali"), "Meşgul", "");
  ASSERT_TRUE(bekle([&] { return gorusmeler("Kuaför Ali").size() == 2; }));
  sayfa_->tikla(sayfa_->ilkini_bul(satir("Kuaför Ali") + " details.gorusme-gecmisi summary"));
  ASSERT_TRUE(bekle([&] {
    return js("document.querySelectorAll('" + satir("Kuaför Ali") + " .gorusme-listesi li').length") == 2;
  }));
  json gunluk = js("[...document.querySelectorAll('" + satir("Kuaför Ali") +
                   " .gorusme-listesi li')].map(li => li.textContent)");
  EXPECT_THAT(gunluk[0].get<std::string>(), testing::MatchesRegex("bugün [0-9:]+ · Meşgul"));
  // Outcome and note are joined because textContent puts nothing between the two elements.
  EXPECT_THAT(gunluk[1].get<std::string>(), testing::MatchesRegex("bugün [0-9:]+ · Ulaşılamadıakşam tekrar"));
  suz("ulasilamadi");
  // The filter goes by the last call, which is "Meşgul" now, although an earlier one was
  // "Ulaşılamadı".
  EXPECT_EQ(adlar(), json::array());

  // After a reload.
  ac();
  defter_hazir();
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  EXPECT_THAT(satirdaki("Kuaför Ali")[0].get<std::string>(), testing::EndsWith(" · Meşgul"));
  EXPECT_EQ(satirdaki("Kuaför Ali")[1], "Görüşmeler (2)");
  suz("hic");
  EXPECT_EQ(adlar(), json::array({"Salon Işık"}));

  // "Tamamlandı" in today's calls asks how it went; "Vazgeç" leaves the follow-up as it was.
  js(takip_betigi("Salon Işık", gun_sonra(0), "", "Fiyat sor"));
  // The follow-up was filled in for today, so the counter appears without a new document.
  ASSERT_TRUE(bekle([&] { return bugun()["sayac"] == "Bugün 1 arama"; }));
  sayfa_->tikla(sayfa_->ilkini_bul("#bugun-listesi button.tamam"));
  ASSERT_TRUE(bekle([&] { return js("document.activeElement.textContent") == "Görüşüldü"; }));
  EXPECT_EQ(
      js("[...document.querySelectorAll('#bugun-listesi .tamamlama-sorusu button')].map(b => b.textContent)"),
      json::array({"Görüşüldü", "Ulaşılamadı", "Meşgul", "Yanlış numara", "Vazgeç"}));
  sayfa_->tikla(sayfa_->ilkini_bul("#bugun-listesi .tamamlama-sorusu button.vazgec"));
  ASSERT_TRUE(bekle([&] { return js("document.activeElement.textContent") == "Tamamlandı"; }));
  EXPECT_EQ(js("document.querySelectorAll('#bugun-listesi .tamamlama-sorusu').length"), 0);
  // Asking and then giving up must not have touched the follow-up.
  EXPECT_EQ(lead_alani(kayitlar(), "Salon Işık", "takip_tarihi"), gun_sonra(0));
  sayfa_->tikla(sayfa_->ilkini_bul("#bugun-listesi button.tamam"));
  sayfa_->tikla(
      sayfa_->ilkini_bul("#bugun-listesi .tamamlama-sorusu button.sonuc[data-sonuc='Yanlış numara']"));
  ASSERT_TRUE(bekle([&] { return gorusmeler("Salon Işık").size() == 1; }));
  // The outcome chosen in the question is stored as a call, just like one logged on a row.
  EXPECT_EQ(gorusmeler("Salon Işık")[0]["sonuc"], "Yanlış numara");
  // Completing clears the date, and the status moves to "Arandı" as with any first call.
  EXPECT_EQ(lead_alani(kayitlar(), "Salon Işık", "takip_tarihi"), "");
  EXPECT_EQ(lead_alani(kayitlar(), "Salon Işık", "durum"), "Arandı");
  // ... then offers the next follow-up, as before.
  ASSERT_TRUE(bekle([&] {
    return js("document.activeElement.textContent + ' ' + document.activeElement.closest('li').className") ==
           "Yarın sonraki";
  }));

  // The files: the backup keeps every call, the CSV the last one and how many.
  json yedek = json::parse(js("window.dorvek.defter.json()").get<std::string>());
  for (const auto& a : yedek["adaylar"]) {
    if (a["firma_adi"] == "Kuaför Ali") {
      EXPECT_EQ(a["gorusmeler"], gorusmeler("Kuaför Ali"));
    }
  }
  // The last columns hold the time and outcome of the latest call and the number of calls, 2, at
  // the end of the line.
  EXPECT_THAT(
      js("window.dorvek.defter.csv()").get<std::string>(),
      testing::ContainsRegex("\"[0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9]{2}:[0-9]{2}\";\"Meşgul\";\"2\"\r\n"));
}

// ---- Imports never take what the book knows --------------------------------

TEST_F(sayfa_takip, az_sutunlu_dosya_ve_gelecek_zamanli_aday_defterin_bildigini_silmez) {
  ac();
  ara("kuaför", "Kadıköy");
  defter_hazir();
  sayfa_->tikla(sayfa_->ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return defter_satirlari().size() == 3; }));
  not_yaz("Kuaför Ali", "Usta sabahları dükkanda");
  ASSERT_TRUE(
      bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "not") == "Usta sabahları dükkanda"; }));
  js(takip_betigi("Kuaför Ali", "2031-05-02", "14:30", "Numune götür; önlük, bardak"));
  ASSERT_TRUE(bekle([&] { return lead_alani(kayitlar(), "Kuaför Ali", "takip_tarihi") == "2031-05-02"; }));
  // The state that both imports below have to leave alone, apart from the status.
  const json once = kayitlar();
  // The fields that the five-column file does not have. They are collected in one object so that
  // before and after can be compared at once.
  auto alanlar = [&](const json& k) {
    json a = json::object();
    for (const char* al :
         {"not", "sektor", "il_ilce", "takip_tarihi", "takip_saati", "takip_notu", "eklenme"})
      a[al] = lead_alani(k, "Kuaför Ali", al);
    return a;
  };

  // A CSV with five columns, changed a minute on (within the clocks' tolerance).
  const std::string zaman =
      js("(() => { const t = new Date(Date.now() + 120000), h = n => String(n).padStart(2, '0');"
         "  return h(t.getDate()) + '.' + h(t.getMonth() + 1) + '.' + t.getFullYear() + ' ' + "
         "h(t.getHours()) +"
         "    ':' + h(t.getMinutes()); })()")
          .get<std::string>();
  test_destek::gecici_klasor klasor{"dorvek_az_sutun_"};
  const fs::path csv = klasor.yol() / "az.csv";
  // The status and a later time are new, and the link gives the same key as the lead in the book.
  // Note, search words and follow-up have no column.
  std::ofstream(csv, std::ios::binary) << "Firma Adı;Telefon;Harita Bağlantısı;Durum;Son Değişiklik\r\n"
                                          "Kuaför Ali;0532 123 45 67;"
                                       << firmalar_[0].link << ";Müşteri;" << zaman << "\r\n";
  dosya_sec(csv);
  ASSERT_TRUE(bekle([&] { return defter_mesaji().get<std::string>().find("bitti") != std::string::npos; }));
  EXPECT_EQ(defter_mesaji(), "İçe aktarma bitti: 0 eklendi, 1 güncellendi, 0 atlandı.");
  json sonra = kayitlar();
  EXPECT_EQ(lead_alani(sonra, "Kuaför Ali", "durum"), "Müşteri");
  // A column missing from the file means "not known" and not "empty", so the stored values stay.
  EXPECT_EQ(alanlar(sonra), alanlar(once));
  EXPECT_EQ(lead_alani(sonra, "Kuaför Ali", "takip_degisim"),
            lead_alani(once, "Kuaför Ali", "takip_degisim"));

  // Stamped far in the future: it never wins over the book, and a new lead
  // so stamped comes in with the time of the import.
  const std::string gelecek = "2999-12-31T23:59:59.999Z";
  // The first record would win everywhere if its time were believed: it has a new status, a new
  // note and an emptied follow-up. The second is a lead that the book does not know.
  json dosya = {{"adaylar",
                 {{{"firma_adi", "Kuaför Ali"},
                   {"link", firmalar_[0].link},
                   {"durum", "Olumsuz"},
                   {"not", "ele geçirildi"},
                   {"takip_tarihi", ""},
                   {"degisim", gelecek},
                   {"takip_degisim", gelecek}},
                  {{"firma_adi", "Yeni Büfe"}, {"telefon", "0212 000 00 00"}, {"degisim", gelecek}}}}};
  const std::string yol = (klasor.yol() / "gelecek.json").string();
  std::ofstream(yol, std::ios::binary) << dosya.dump();
  dosya_sec(yol);
  ASSERT_TRUE(
      bekle([&] { return defter_mesaji().get<std::string>().find("1 eklendi") != std::string::npos; }));
  EXPECT_EQ(defter_mesaji(), "İçe aktarma bitti: 1 eklendi, 0 güncellendi, 1 atlandı.");
  sonra = kayitlar();
  EXPECT_EQ(alanlar(sonra), alanlar(once));
  EXPECT_EQ(lead_alani(sonra, "Kuaför Ali", "durum"), "Müşteri");
  // The time is ISO text, so comparing it with "2100" as a string shows that the year 2999 was not
  // taken over.
  EXPECT_LT(lead_alani(sonra, "Yeni Büfe", "degisim"), "2100");
  EXPECT_EQ(js("Date.parse(" + json(lead_alani(sonra, "Yeni Büfe", "degisim")).dump() + ") <= Date.now()"),
            true);
  // A file with a day that is not one: reported, the rest still read.
  EXPECT_EQ(
      js("window.dorvek.defter.iceAktar(" +
         json("Firma Adı;Takip Tarihi;Son Değişiklik\r\nÇay Ocağı;31.02.2027;01.01.0050 10:00\r\n").dump() +
         ")"),
      "İçe aktarma bitti: 1 eklendi, 0 güncellendi, 0 atlandı. 2 geçersiz tarih ya da saat okunmadı.");
}

// A book of 60,000 leads writes a backup well over the size read at once;
// an empty profile takes it back whole, read in parts.
TEST_F(sayfa_defter, altmis_bin_adaylik_defter_kendi_json_yedeginden_geri_yuklenir) {
  ac();
  defter_hazir();
  // Large enough for the backup to pass 20 MiB, which is checked below.
  constexpr int ADET = 60000;
  ASSERT_NO_FATAL_FAILURE(adaylari_dogrudan_yaz(
      ADET,
      "const z = new Date(t0 + i * 1000).toISOString();"
      "d.put({ sema: 3, firma_adi: 'İşletme ' + i + ' “kırtasiye”', puan: '4,5', telefon: '0532 ' +"
      "  String(1000000 + i).slice(1), mail: '-', durum: 'Arandı', link:"
      "  'https://www.google.com/maps/place/Isletme+' + i + '/@41,29,17z', sektor: 'kırtasiye',"
      "  il_ilce: 'Kadıköy', not: 'Not ' + i + ': geri ara; \"çarşamba\"', eklenme: z, degisim: z,"
      "  takip_tarihi: i % 10 ? '' : '2027-01-15', takip_saati: '', takip_notu: '', takip_degisim: '',"
      "  takip_eski_tarihi: '', takip_eski_saati: '', takip_sirasi: 0,"
      "  gorusmeler: [{ zaman: z, sonuc: 'Meşgul', not: '' }] },"
      "  'yer:/maps/place/Isletme ' + i + '/@41,29,17z');"));
  // The leads were written past the page, so a new document is needed for it to read them.
  ac();
  defter_hazir();
  test_destek::gecici_klasor indirilenler{"dorvek_buyuk_yedek_"};
  sayfa_->komut("Page.setDownloadBehavior",
                json({{"behavior", "allow"}, {"downloadPath", indirilenler.yol().string()}}).dump());
  sayfa_->tikla(sayfa_->ilkini_bul("#defter-yedek"));
  const fs::path yedek = indirilen(indirilenler.yol(), ".json");
  ASSERT_FALSE(yedek.empty());
  EXPECT_GT(fs::file_size(yedek), 20u * 1024 * 1024);
  // One record out of the middle, kept for comparison with the restored book. Fetching all of them
  // would send the whole book through the driver.
  const json ornek =
      js("window.dorvek.defter.hazir().then(() => new Promise(tamam => {"
         "  const r = indexedDB.open('dorvek-defter'); r.onsuccess = () => {"
         "    const q = r.result.transaction('adaylar').objectStore('adaylar')"
         "      .get('yer:/maps/place/Isletme 12345/@41,29,17z');"
         "    q.onsuccess = () => { r.result.close(); tamam(q.result); }; }; }))");
  ASSERT_EQ(ornek["firma_adi"], "İşletme 12345 “kırtasiye”");

  surucu_.kapat();
  test_destek::chromium_baslat(surucu_);
  // A new browser with a new profile; the downloaded file lies outside the profile and is still
  // there.
  sayfa_ = std::make_unique<tarayici::sayfa>(surucu_.yeni_sayfa());
  ac();
  defter_hazir();
  ASSERT_EQ(kayitlar().size(), 0u);
  dosya_sec(yedek);
  // Calls the shared wait directly with 240 s, since the fixture's 20 s are meant for single
  // actions and not for 60,000 leads.
  ASSERT_TRUE(test_destek::bekle(
      [&] { return defter_mesaji().get<std::string>().find("bitti") != std::string::npos; },
      std::chrono::seconds(240), std::chrono::milliseconds(200)))
      << defter_mesaji();
  EXPECT_EQ(defter_mesaji(), "İçe aktarma bitti: 60000 eklendi, 0 güncellendi, 0 atlandı.");
  // Counted by the database itself, for the same reason: the answer is one number.
  EXPECT_EQ(js("new Promise(tamam => { const r = indexedDB.open('dorvek-defter'); r.onsuccess = () => {"
               "  const q = r.result.transaction('adaylar').objectStore('adaylar').count();"
               "  q.onsuccess = () => { r.result.close(); tamam(q.result); }; }; })"),
            ADET);
  // The restored record has to equal the original in every field, quotes and Turkish letters
  // included.
  EXPECT_EQ(js("new Promise(tamam => { const r = indexedDB.open('dorvek-defter'); r.onsuccess = () => {"
               "  const q = r.result.transaction('adaylar').objectStore('adaylar')"
               "    .get('yer:/maps/place/Isletme 12345/@41,29,17z');"
               "  q.onsuccess = () => { r.result.close(); tamam(q.result); }; }; })"),
            ornek);
  EXPECT_EQ(js("document.getElementById('defter-ozeti').textContent"),
            std::to_string(ADET) + " aday, ilk 50 gösteriliyor.");
}

// A book of 50,000 leads shows its newest rows before the rest is read:
// the rows the whole book then lists first, in the same order (of leads
// changed at the same moment, four at a time here, the lower keys first),
// with no counts of the part read. Then every lead is counted and can be
// found, and the list goes on past its first rows.
TEST_F(sayfa_defter, elli_bin_adaylik_defter_once_en_yenileri_sonra_hepsini_gosterir) {
  ac();
  defter_hazir();
  constexpr int ADET = 50000;
  // Dividing by 4 gives four leads the same time: leads 49996 to 49999 share the newest moment.
  // The status alternates, which makes 25,000 of each.
  ASSERT_NO_FATAL_FAILURE(adaylari_dogrudan_yaz(
      ADET,
      "const z = new Date(t0 + Math.floor(i / 4) * 1000).toISOString();"
      "d.put({ sema: 3, firma_adi: 'İşletme ' + i, puan: '-', telefon: '0532 ' +"
      "  String(1000000 + i).slice(1), mail: '-', durum: i % 2 ? 'Arandı' : 'Potansiyel', link:"
      "  'https://www.google.com/maps/place/Isletme+' + i, sektor: 'kırtasiye', il_ilce: 'Kadıköy',"
      "  not: '', eklenme: z, degisim: z, takip_tarihi: '', takip_saati: '', takip_notu: '',"
      "  takip_degisim: '', takip_eski_tarihi: '', takip_eski_saati: '', takip_sirasi: 0,"
      "  gorusmeler: [] }, 'yer:/maps/place/Isletme ' + i);"
      // The newest of all is a record that cannot be read: never a row.
      "if (i === 0) d.put({ sema: 3, degisim: '2030-01-01T00:00:00.000Z' }, 'yer:/maps/place/Bozuk');"));
  // The book's rows as first drawn, taken in the same turn as they are.
  sayfa_->komut(
      "Page.addScriptToEvaluateOnNewDocument",
      json({{"source",
             "new MutationObserver((m, o) => { const g = document.getElementById('defter-satirlari');"
             "  if (!g || !g.rows.length) return; o.disconnect();"
             "  window.ilkSatirlar = { anahtarlar: [...g.rows].map(r => r.dataset.anahtar),"
             "    ozet: document.getElementById('defter-ozeti').textContent,"
             "    sayilar: document.querySelectorAll('#defter-sayilari li').length };"
             "}).observe(document, { childList: true, subtree: true });"}})
          .dump());
  // The observer starts with this document and stops at the first rows, so it records the early
  // state that would be gone by the time hazir() settles.
  ac();
  defter_hazir();

  // The newest by change time, four leads to a moment; of one moment the
  // lower keys first.
  std::vector<std::pair<int, std::string>> sira;
  // The expected order is built here on its own: the moment i / 4 and the key.
  for (int i = 0; i < ADET; ++i) sira.push_back({i / 4, "yer:/maps/place/Isletme " + std::to_string(i)});
  // Later moments first, and within a moment the smaller key. Keys are compared as text, so
  // "Isletme 10000" would come before "Isletme 9999".
  std::sort(sira.begin(), sira.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  json beklenen = json::array();
  // A hundred, for the fifty shown at first and the fifty that the button adds.
  for (int i = 0; i < 100; ++i) beklenen.push_back(sira[i].second);
  const json ilk_elli(beklenen.begin(), beklenen.begin() + 50);

  const json ilk = js("window.ilkSatirlar");
  // The rows drawn early must be the ones the complete book begins with, so that nothing jumps
  // under the rep's hands when the rest has been read.
  EXPECT_EQ(ilk["anahtarlar"], ilk_elli);
  EXPECT_EQ(ilk["ozet"], "Defter okunuyor… En son değişen 50 aday gösteriliyor.");
  EXPECT_EQ(ilk["sayilar"], 0);
  const std::string anahtarlar =
      "[...document.querySelectorAll('#defter-satirlari tr')].map(r => r.dataset.anahtar)";
  // The same fifty after everything has been read.
  EXPECT_EQ(js(anahtarlar), ilk_elli);
  EXPECT_EQ(js("document.getElementById('defter-ozeti').textContent"), "50000 aday, ilk 50 gösteriliyor.");
  EXPECT_EQ(js("[...document.querySelectorAll('#defter-sayilari li')].map(li => li.textContent)"),
            json::array({"Potansiyel: 25000", "Arandı: 25000", "İlgileniyor: 0", "Teklif verildi: 0",
                         "Müşteri: 0", "Olumsuz: 0"}));
  // The record without a name is the newest by its time, yet it is missing from the first rows and
  // appears in the list of unreadable ones.
  EXPECT_EQ(js("document.getElementById('bozuk-kayitlar').hidden"), false);

  // Any lead, the oldest too, found by the page's own search.
  auto defterde_ara = [&](const std::string& metin) {
    js("(() => { const a = document.getElementById('defter-ara'); a.value = " + json(metin).dump() +
       "; a.dispatchEvent(new Event('input')); })()");
  };
  defterde_ara("İŞLETME 7");
  // The numbers beginning with 7 below 50,000 are 7, 70 to 79, 700 to 799 and 7000 to 7999: 1 + 10
  // + 100 + 1000 = 1111.
  EXPECT_EQ(js("document.getElementById('defter-ozeti').textContent"),
            "1111 / 50000 aday süzgece uyuyor, ilk 50 gösteriliyor.");
  // Lead 0 has the telephone "0532 000000", the six digits left of 1000000 after its first one is
  // cut off, and no other lead has the same.
  defterde_ara("0532 000000");
  EXPECT_EQ(js(anahtarlar), json::array({"yer:/maps/place/Isletme 0"}));
  defterde_ara("");
  sayfa_->tikla(sayfa_->ilkini_bul("#defter-daha"));
  // The button adds the next fifty to the first ones, in the same order.
  EXPECT_EQ(js(anahtarlar), beklenen);

  // A browser without getAllRecords reads the same book, keys and values
  // apart, part by part.
  sayfa_->komut("Page.addScriptToEvaluateOnNewDocument",
                json({{"source", "delete IDBObjectStore.prototype.getAllRecords;"}}).dump());
  ac();
  defter_hazir();
  // Shows that the method is really gone, so that the checks below speak of the other way of
  // reading.
  EXPECT_EQ(js("typeof IDBObjectStore.prototype.getAllRecords"), "undefined");
  EXPECT_EQ(js(anahtarlar), ilk_elli);
  EXPECT_EQ(js("document.getElementById('defter-ozeti').textContent"), "50000 aday, ilk 50 gösteriliyor.");
  EXPECT_EQ(js("document.querySelector('#defter-sayilari li').textContent"), "Potansiyel: 25000");
  defterde_ara("0532 000000");
  EXPECT_EQ(js(anahtarlar), json::array({"yer:/maps/place/Isletme 0"}));
}

// A profile whose book was kept before the leads were indexed by their
// change: opened, the index is made and the book is shown as it was.
TEST_F(sayfa_defter, eski_surum_defter_dizinlenip_acilir) {
  ac();
  defter_hazir();
  // Deletes the database and makes it again as version 1, with the store but without an index, and
  // puts two leads of an older shape into it. The deletion can finish only when the open page lets
  // go of its connection.
  ASSERT_EQ(js("new Promise((tamam, red) => { const s = indexedDB.deleteDatabase('dorvek-defter');"
               "  s.onerror = () => red(s.error); s.onsuccess = () => {"
               "  const r = indexedDB.open('dorvek-defter', 1);"
               "  r.onupgradeneeded = () => r.result.createObjectStore('adaylar');"
               "  r.onsuccess = () => { const tx = r.result.transaction('adaylar', 'readwrite');"
               "    ['Eski Kırtasiye', 'Yeni Kırtasiye'].forEach((ad, i) => tx.objectStore('adaylar').put({"
               "      sema: 2, firma_adi: ad, puan: '-', telefon: '-', mail: '-', durum: 'Arandı', link: '-',"
               "      sektor: '', il_ilce: '', not: '', eklenme: '2026-0' + (i + 1) + '-01T00:00:00.000Z',"
               "      degisim: '2026-0' + (i + 1) + '-01T00:00:00.000Z', takip_tarihi: '', takip_saati: '',"
               "      takip_notu: '', takip_degisim: '' }, 'ad:' + ad));"
               "    tx.oncomplete = () => { r.result.close(); tamam(true); }; }; }; })"),
            true);
  ac();
  defter_hazir();
  const json satirlar = defter_satirlari();
  ASSERT_EQ(satirlar.size(), 2u);
  // February's lead comes before January's although it was stored second, so the order comes from
  // the time of change.
  EXPECT_EQ(satirlar[0]["ad"], "Yeni Kırtasiye");
  EXPECT_EQ(satirlar[1]["ad"], "Eski Kırtasiye");
  // Opened without a version number, the database reports the one it has: 2, with the index
  // "degisim" made when the page opened it.
  EXPECT_EQ(js("new Promise(tamam => { const r = indexedDB.open('dorvek-defter'); r.onsuccess = () => {"
               "  const d = r.result.transaction('adaylar').objectStore('adaylar');"
               "  const v = [r.result.version, [...d.indexNames]]; r.result.close(); tamam(v); }; })"),
            json::array({2, {"degisim"}}));
}

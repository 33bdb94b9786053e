// Colleagues' marks in the page as it ships (its test build, with the test
// hook): each rep's program with its real routes and a fake finder on a
// loopback port of its own, connected to the CouchDB stand-in set up by
// scripts/ekip-kur, and each rep's browser a real Chromium profile. What is
// read back is what the page shows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "scraper/scraper.hpp"
#include "tarayici/tarayici.hpp"
#include "tarayici/tarayici_ic.hpp"
#include "test_destek/bekle.hpp"
#include "test_destek/chromium.hpp"
#include "test_destek/couch_sunucusu.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/yerel_sunucu.hpp"

namespace {

using namespace std::chrono_literals;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using json = nlohmann::json;
namespace fs = std::filesystem;

const std::string EKIP = "ekip-istanbul";
const std::string ALI = "https://www.google.com/maps/place/Kuaf%C3%B6r+Ali/@40.99,29.02,17z";
const std::string BERBER = "https://www.google.com/maps/place/Berber+Mehmet/@41.00,29.03,17z";
const std::string ZEYNEP = "https://www.google.com/maps/place/Kuaf%C3%B6r+Zeynep/@41.01,29.04,17z";

// What every search of these tests finds: two businesses with a map link,
// one with neither link nor telephone.
std::vector<scraper::firma_kaydi> firmalar() {
  return {{"Kuaför Ali", "-", "0532 123 45 67", "-", "Potansiyel", ALI},
          {"Berber Mehmet", "-", "0216 555 00 00", "-", "Potansiyel", BERBER},
          {"Salon Işık", "-", "-", "-", "Potansiyel", "-"}};
}

// One rep's program: the real routes on a loopback port, its own settings
// folder, the page's test build as its template.
class program {
 public:
  program() {
    port_ = dinleyici_.bagla();
    app::uygulama_ayarlari a;
    a.sablon_klasoru = DORVEK_SABLONLAR;
    a.port = port_;
    a.programi_kapat = [] {};
    a.urun_oner = [](const std::string&) { return std::vector<urun_zeka::urun_onerisi>{}; };
    a.isletme_ara = [](const std::string&, const std::string&) { return scraper::biten_arama(firmalar()); };
    a.ekip.klasor = ayar_.yol() / "dorvek";
    a.ekip.sunucu_bekleme_suresi = 15s;
    app::rotalari_kur(sunucu_, a);
    dinleyici_.baslat();
  }
  std::string adres() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  void baglan(const std::string& sunucu, const std::string& kullanici) {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30s);
    auto y = c.Post(
        "/ekip-baglantisi", {{"Sec-Fetch-Site", "same-origin"}},
        httplib::Params{
            {"sunucu", sunucu}, {"ekip", EKIP}, {"kullanici", kullanici}, {"parola", kullanici + "-parola"}});
    ASSERT_TRUE(y);
    ASSERT_EQ(y->status, 200) << y->body;
  }
  void baglantiyi_kaldir() {
    httplib::Client c("127.0.0.1", port_);
    auto y = c.Delete("/ekip-baglantisi", {{"Sec-Fetch-Site", "same-origin"}});
    ASSERT_TRUE(y);
    ASSERT_EQ(y->status, 200) << y->body;
  }

 private:
  test_destek::gecici_klasor ayar_{"dorvek_ekip_isaret_ayar_"};
  httplib::Server sunucu_;
  test_destek::yerel_sunucu dinleyici_{sunucu_};
  int port_ = 0;
};

template <class F>
bool bekle(F kosul, std::chrono::milliseconds sure = 60s) {
  return test_destek::bekle(kosul, sure, 50ms);
}

json js(tarayici::sayfa& s, const std::string& ifade) { return json::parse(s.degerlendir(ifade)); }

// The page's sync, as the page's team state holds it.
const std::string ESITLEME = "window.dorvek.ekip().esitleme";

// One rep's computer: their program connected to the team, a browser
// profile with the page open, the page's sync up to date.
class temsilci {
 public:
  temsilci(const test_destek::couch_sunucusu& couch, const std::string& ad) : ad_(ad) {
    p_.baglan(couch.adres(), ad);
    test_destek::chromium_baslat(surucu_);
    sekme_ = std::make_unique<tarayici::sayfa>(surucu_.yeni_sayfa());
    ac();
  }
  ~temsilci() {
    sekme_.reset();
    if (tarayici::ic::surec_kimligi(surucu_) != -1) {
      try {
        surucu_.kapat();
      } catch (...) {
      }
    }
    surucu_.durdur();
  }
  tarayici::sayfa& s() { return *sekme_; }
  json operator()(const std::string& ifade) { return js(*sekme_, ifade); }
  program& p() { return p_; }

  // Opens the page (again) and waits for its book and, when connected, its sync.
  void ac(bool bagli = true) {
    sekme_->git(p_.adres(), 30s);
    sekme_->komut("Network.enable");
    ASSERT_EQ(js(*sekme_, "window.dorvek.defter.hazir().then(() => true)"), true);
    if (bagli) esitlenmis();
  }
  void esitlenmis() {
    ASSERT_TRUE(bekle([&] { return tur() == "esitlendi"; })) << (*this)("window.dorvek.ekip().temsilci");
  }
  std::string tur() {
    return (*this)("(" + ESITLEME + " && " + ESITLEME + ".durum().tur) || ''").get<std::string>();
  }

  // A search as the rep makes one: the form filled and Ara pressed.
  void ara() {
    (*this)(
        "document.getElementById('sektor').value = 'kuaför';"
        "document.getElementById('il_ilce').value = 'Kadıköy'; window.__eski = true");
    sekme_->tikla(sekme_->ilkini_bul("button.ara"));
    ASSERT_TRUE(bekle([&] {
      try {
        return (*this)(
                   "document.readyState === 'complete' && !window.__eski && "
                   "document.querySelectorAll('#sonuc-tablosu tr.kayit').length === 3") == true;
      } catch (const std::exception&) {
        return false;
      }
    }));
    ASSERT_EQ((*this)("window.dorvek.defter.hazir().then(() => true)"), true);
    esitlenmis();
  }

  // What the rep did with a lead, written to the team through this page's sync.
  void yaz(const json& kayit) { ASSERT_EQ((*this)(ESITLEME + ".yaz(" + kayit.dump() + ")"), true); }
  std::string anahtar(const std::string& firma_adi, const std::string& telefon, const std::string& link) {
    return (*this)("window.dorvek.defter.anahtar(" +
                   json({{"firma_adi", firma_adi}, {"telefon", telefon}, {"link", link}}).dump() + ")");
  }

  // Cuts the tab off the network or puts it back, telling the page as the
  // browser does (only loopback is up where the tests run, so Chromium
  // never changes its mind by itself).
  void cevrimdisi(bool kapali) {
    sekme_->komut(
        "Network.emulateNetworkConditions",
        json({{"offline", kapali}, {"latency", 0}, {"downloadThroughput", -1}, {"uploadThroughput", -1}})
            .dump());
    (*this)(std::string("dispatchEvent(new Event('") + (kapali ? "offline" : "online") + "')), true");
    if (kapali) {
      ASSERT_TRUE(bekle([&] { return tur() == "cevrimdisi"; }));
    }
  }

  // The colleagues' marks of each result row and each book row, by name.
  json sonuc_isaretleri() {
    return (*this)(
        "Object.fromEntries([...document.querySelectorAll('#sonuc-tablosu tr.kayit')].map((tr) =>"
        "  [tr.dataset.firmaAdi, [...tr.querySelectorAll('td.firma .ekip-isaretleri li')].map((li) => "
        "li.textContent)]))");
  }
  json defter_isaretleri() {
    return (*this)(
        "Object.fromEntries([...document.querySelectorAll('#defter-satirlari tr')].map((tr) =>"
        "  [tr.querySelector('.ad').textContent, [...tr.querySelectorAll('td.firma .ekip-isaretleri li')]"
        ".map((li) => li.textContent)]))");
  }
  json defterdekiler() {
    return (*this)("[...document.querySelectorAll('#defter-satirlari tr .ad')].map((a) => a.textContent)");
  }

 private:
  std::string ad_;
  program p_;
  tarayici::surucu surucu_;
  std::unique_ptr<tarayici::sayfa> sekme_;
};

// A lead of a rep's book as the sync takes it, changed now unless told.
json aday(const std::string& firma_adi, const std::string& telefon, const std::string& link,
          const std::string& durum, const json& gorusmeler = json::array()) {
  return {{"firma_adi", firma_adi}, {"telefon", telefon},       {"link", link},
          {"sektor", "kuaför"},     {"il_ilce", "Moda"},        {"durum", durum},
          {"not", "özel not"},      {"gorusmeler", gorusmeler}, {"degisim", "2026-12-19T09:00:00.000Z"}};
}

class ekip_isaretleri : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dorvek-test", 1);
    couch_ = new test_destek::couch_sunucusu();
    const auto kur = test_destek::komut_calistir({DORVEK_EKIP_KUR, couch_->adres(), EKIP, "ayse:ayse-parola",
                                                  "mehmet:mehmet-parola", "elif:elif-parola"},
                                                 {{"DORVEK_COUCH_YONETICI", couch_->yonetici()}});
    ASSERT_EQ(kur.cikis, 0) << kur.hatalar;
  }
  static void TearDownTestSuite() {
    delete couch_;
    couch_ = nullptr;
  }

  // A document of the team's server as its admin reads it.
  static json sunucudaki(const std::string& id) {
    const auto y = couch_->belge(EKIP, id);
    return y.durum != 0 ? json::parse(y.govde) : json();
  }

  static test_destek::couch_sunucusu* couch_;
};
test_destek::couch_sunucusu* ekip_isaretleri::couch_ = nullptr;

TEST_F(ekip_isaretleri, meslektasin_yaptigi_sonuclarda_ve_defterde_adiyla_gorunur_suzgec_ve_ekibin_adaylari) {
  temsilci mehmet(*couch_, "mehmet");
  temsilci ayse(*couch_, "ayse");
  ayse.ara();
  ayse.s().tikla(ayse.s().ilkini_bul("#tumunu-ekle"));
  ASSERT_TRUE(bekle([&] { return ayse.defterdekiler().size() == 3; }));
  EXPECT_EQ(ayse("document.getElementById('defter-ekip-alani').hidden"), false)
      << "the filter, while connected";

  const std::string simdi = mehmet("new Date().toISOString()");
  mehmet.yaz(aday("Kuaför Ali", "0532 123 45 67", ALI, "Arandı",
                  json::array({{{"zaman", simdi}, {"sonuc", "Ulaşılamadı"}, {"not", "kapalıydı"}}})));
  json berber = aday("Berber Mehmet", "0216 555 00 00", BERBER, "Müşteri");
  berber["degisim"] = simdi;
  mehmet.yaz(berber);
  json zeynep = aday("Kuaför Zeynep", "0216 444 00 00", ZEYNEP, "İlgileniyor");
  zeynep["degisim"] = simdi;
  mehmet.yaz(zeynep);

  // On the results and in the book, with the colleague's name; a lead nobody else has shows nothing.
  const json beklenen = {{"Kuaför Ali", {"Arandı — mehmet, bugün · Ulaşılamadı"}},
                         {"Berber Mehmet", {"Müşteri — mehmet, bugün"}},
                         {"Salon Işık", json::array()}};
  ASSERT_TRUE(bekle([&] { return ayse.sonuc_isaretleri() == beklenen; })) << ayse.sonuc_isaretleri();
  ASSERT_TRUE(bekle([&] { return ayse.defter_isaretleri() == beklenen; })) << ayse.defter_isaretleri();
  EXPECT_EQ(mehmet.sonuc_isaretleri(), json::object()) << "no search in mehmet's page";

  // "Ekipte kimse aramadı": only the lead that nobody called or moved on.
  auto suz = [&](const std::string& deger) {
    ayse("(() => { const s = document.getElementById('defter-ekip'); s.value = " + json(deger).dump() +
         "; s.dispatchEvent(new Event('change')); return true; })()");
  };
  suz("kimse");
  EXPECT_EQ(ayse.defterdekiler(), json::array({"Salon Işık"}));
  EXPECT_EQ(ayse("document.getElementById('defter-ozeti').textContent"), "1 / 3 aday süzgece uyuyor.");
  // A colleague's call drops it from the filtered list as it arrives, and redraws its marks.
  mehmet.yaz(aday("Salon Işık", "-", "-", "Arandı",
                  json::array({{{"zaman", simdi}, {"sonuc", "Meşgul"}, {"not", ""}}})));
  ASSERT_TRUE(bekle([&] { return ayse.defterdekiler() == json::array(); })) << ayse.defterdekiler();
  EXPECT_EQ(ayse.sonuc_isaretleri()["Salon Işık"], json::array({"Arandı — mehmet, bugün · Meşgul"}));
  suz("");
  EXPECT_EQ(ayse.defterdekiler().size(), 3u);

  // The team's lead not in my book, with who and the mark; "Deftere ekle" makes it a new lead of mine. (The
  // count follows the team's changes a moment after they arrive.)
  EXPECT_EQ(ayse("document.getElementById('ekip-adaylari').hidden"), false);
  ASSERT_TRUE(bekle([&] {
    return ayse("document.getElementById('ekip-adaylari-basligi').textContent") ==
           "Ekipte olup defterimde olmayan adaylar (1)";
  })) << ayse("document.getElementById('ekip-adaylari-basligi').textContent");
  ayse.s().tikla(ayse.s().ilkini_bul("#ekip-adaylari-basligi"));
  ASSERT_TRUE(
      bekle([&] { return ayse("document.querySelectorAll('#ekip-adaylari-listesi > li').length") == 1; }));
  EXPECT_EQ(
      ayse("[...document.querySelectorAll('#ekip-adaylari-listesi > li')].map((li) => [li.querySelector("
           "'.ad').textContent, li.querySelector('.kucuk-yazi').textContent, [...li.querySelectorAll("
           "'.ekip-isaretleri li')].map((m) => m.textContent)])"),
      json::array({{"Kuaför Zeynep", "kuaför · Moda", {"İlgileniyor — mehmet, bugün"}}}));
  ayse.s().tikla(ayse.s().ilkini_bul("#ekip-adaylari-listesi button.ekle"));
  ASSERT_TRUE(bekle([&] { return ayse.defterdekiler().size() == 4; }));
  EXPECT_EQ(ayse("document.getElementById('ekip-adaylari-mesaji').textContent"),
            "“Kuaför Zeynep” deftere eklendi.");
  const std::string anahtar = ayse.anahtar("Kuaför Zeynep", "0216 444 00 00", ZEYNEP);
  const json eklenen = json::parse(ayse("window.dorvek.defter.json()").get<std::string>());
  json kayit;
  for (const auto& k : eklenen["adaylar"]) {
    if (k["firma_adi"] == "Kuaför Zeynep") kayit = k;
  }
  ASSERT_FALSE(kayit.is_null()) << eklenen.dump();
  EXPECT_EQ(kayit["durum"], "Potansiyel") << "a new lead of mine starts as one";
  EXPECT_EQ(kayit["gorusmeler"], json::array());
  EXPECT_EQ(kayit["not"], "");
  EXPECT_EQ(kayit["sektor"], "kuaför");
  EXPECT_EQ(kayit["il_ilce"], "Moda");
  EXPECT_EQ(ayse.defter_isaretleri()["Kuaför Zeynep"], json::array({"İlgileniyor — mehmet, bugün"}));
  EXPECT_EQ(ayse("document.querySelectorAll('#ekip-adaylari-listesi > li').length"), 0);
  EXPECT_EQ(ayse("document.getElementById('ekip-adaylari-basligi').textContent"),
            "Ekipte olup defterimde olmayan adaylar (0)");
  EXPECT_EQ(ayse("document.getElementById('ekip-adaylari-bos').hidden"), false);
  EXPECT_EQ(anahtar,
            ayse("[...document.querySelectorAll('#defter-satirlari tr')].find((tr) => tr.querySelector("
                 "'.ad').textContent === 'Kuaför Zeynep').dataset.anahtar"));

  // Without a team the page is as it was: no marks, no filter, no team views.
  ayse.p().baglantiyi_kaldir();
  ayse.ac(false);
  ASSERT_TRUE(bekle([&] { return ayse.defterdekiler().size() == 4; }));
  EXPECT_EQ(ayse("[document.querySelectorAll('.ekip-isaretleri').length,"
                 " document.getElementById('defter-ekip-alani').hidden,"
                 " document.getElementById('ekip-adaylari').hidden,"
                 " document.getElementById('ekip-catismalari').hidden]"),
            json::array({0, true, true, true}));
}

// The versions of a conflict as the page lists them, by lead: each
// version's text, and whether it is a deletion.
json catismalar(temsilci& t) {
  return t(
      "document.getElementById('ekip-catismalari').hidden ? null : Object.fromEntries([...document."
      "querySelectorAll('#ekip-catismalari-listesi > li')].map((li) => [li.querySelector('.ad').textContent, "
      "[...li.querySelectorAll('.surumler > li')].map((v) => v.querySelector('.surum').textContent)]))");
}

// Each lead's status in the book, by name.
json defter_durumlari(temsilci& t) {
  return t(
      "Object.fromEntries([...document.querySelectorAll('#defter-satirlari tr')].map((tr) =>"
      "  [tr.querySelector('.ad').textContent, tr.querySelector('td.durum select').value]))");
}

// The rep changes a lead's status in the book, or deletes the lead, as on the page.
void durumu_degistir(temsilci& t, const std::string& firma, const std::string& durum) {
  ASSERT_EQ(t("(() => { const tr = [...document.querySelectorAll('#defter-satirlari tr')].find((r) =>"
              "  r.querySelector('.ad').textContent === " +
              json(firma).dump() +
              ");"
              "  const s = tr.querySelector('td.durum select'); s.value = " +
              json(durum).dump() +
              ";"
              "  s.dispatchEvent(new Event('change')); return true; })()"),
            true);
}
void sil(temsilci& t, const std::string& firma) {
  ASSERT_EQ(t("(() => { window.confirm = () => true; [...document.querySelectorAll('#defter-satirlari tr')]"
              "  .find((r) => r.querySelector('.ad').textContent === " +
              json(firma).dump() + ").querySelector('button.tehlike').click(); return true; })()"),
            true);
}

TEST_F(ekip_isaretleri, ayni_temsilcinin_iki_bilgisayardaki_cakismasi_gosterilir_secilen_her_yerde_kalir) {
  temsilci ev(*couch_, "elif");
  temsilci is(*couch_, "elif");
  ev.ara();
  ev.s().tikla(ev.s().ilkini_bul("#tumunu-ekle"));
  // The leads reach her other computer's book through the team.
  ASSERT_TRUE(bekle([&] { return is.defterdekiler().size() == 3; })) << is.defterdekiler();
  const std::string id = "elif/" + ev.anahtar("Kuaför Ali", "0532 123 45 67", ALI);
  const std::string belge = ESITLEME + ".belge(" + json(id).dump() + ")";
  ASSERT_TRUE(bekle([&] { return is("!!" + belge) == true; }));
  ev.esitlenmis();
  is.esitlenmis();
  EXPECT_EQ(catismalar(ev), json()) << "nothing to choose";

  // Both computers offline, the lead changed in each book.
  ev.cevrimdisi(true);
  is.cevrimdisi(true);
  durumu_degistir(ev, "Kuaför Ali", "Müşteri");
  ASSERT_TRUE(bekle([&] { return ev(belge + ".durum") == "Müşteri"; }));
  durumu_degistir(is, "Kuaför Ali", "Olumsuz");
  ASSERT_TRUE(bekle([&] { return is(belge + ".durum") == "Olumsuz"; }));
  ev.cevrimdisi(false);
  is.cevrimdisi(false);

  // Both versions on both, with who and when, the newest first; each book keeps its own until the rep
  // chooses.
  for (auto* t : {&ev, &is}) {
    ASSERT_TRUE(bekle([&] { return catismalar(*t)["Kuaför Ali"].size() == 2; })) << catismalar(*t);
    const json v = catismalar(*t)["Kuaför Ali"];
    EXPECT_THAT(v[0].get<std::string>(), StartsWith("19.12.2026 "));
    EXPECT_THAT(v[0].get<std::string>(), EndsWith(" · elif · Olumsuz, 0 görüşme"));
    EXPECT_THAT(v[1].get<std::string>(), EndsWith(" · elif · Müşteri, 0 görüşme"));
  }
  EXPECT_EQ(defter_durumlari(ev)["Kuaför Ali"], "Müşteri");
  EXPECT_EQ(defter_durumlari(is)["Kuaför Ali"], "Olumsuz");

  // The older version chosen at home, by its button: the other is gone on both, and both books hold the
  // choice.
  ev.s().tikla(ev.s().ilkini_bul("#ekip-catismalari-listesi .surumler > li:nth-child(2) button"));
  for (auto* t : {&ev, &is}) {
    ASSERT_TRUE(bekle([&] { return catismalar(*t).is_null(); })) << catismalar(*t);
    ASSERT_TRUE(bekle([&] { return defter_durumlari(*t)["Kuaför Ali"] == "Müşteri"; }))
        << defter_durumlari(*t);
    EXPECT_EQ((*t)(belge + ".durum"), "Müşteri");
  }
  EXPECT_EQ(ev("document.getElementById('ekip-catismalari-mesaji').textContent"),
            "Seçilen sürüm kaldı; öbürleri kaldırıldı.");
  ASSERT_TRUE(bekle([&] { return sunucudaki(id).value("durum", "") == "Müşteri"; })) << sunucudaki(id);

  // The lead deleted on one computer and changed on the other is shown as well; the deletion chosen, it is
  // gone from both books and from the team.
  ev.esitlenmis();
  is.esitlenmis();
  ev.cevrimdisi(true);
  is.cevrimdisi(true);
  sil(ev, "Kuaför Ali");
  ASSERT_TRUE(bekle([&] { return ev(belge + " === undefined") == true; }));
  durumu_degistir(is, "Kuaför Ali", "Teklif verildi");
  ASSERT_TRUE(bekle([&] { return is(belge + ".durum") == "Teklif verildi"; }));
  ev.cevrimdisi(false);
  is.cevrimdisi(false);
  for (auto* t : {&ev, &is}) {
    ASSERT_TRUE(bekle([&] { return catismalar(*t)["Kuaför Ali"].size() == 2; })) << catismalar(*t);
    const json v = catismalar(*t)["Kuaför Ali"];
    EXPECT_THAT(v[0].get<std::string>(), EndsWith(" · elif · Teklif verildi, 0 görüşme"));
    EXPECT_THAT(v[1].get<std::string>(), EndsWith(" · elif · silindi"));
  }
  EXPECT_EQ(is.defterdekiler().size(), 3u) << "the edited lead stays in its book until the rep chooses";
  is.s().tikla(is.s().ilkini_bul("#ekip-catismalari-listesi .surumler > li.silinmis button"));
  for (auto* t : {&ev, &is}) {
    ASSERT_TRUE(bekle([&] { return catismalar(*t).is_null(); })) << catismalar(*t);
    ASSERT_TRUE(bekle([&] { return t->defterdekiler().size() == 2; })) << t->defterdekiler();
    EXPECT_EQ((*t)(belge + " === undefined"), true);
  }
  // (CouchDB says "deleted" of it, the stand-in "missing".)
  ASSERT_TRUE(bekle([&] { return sunucudaki(id).value("error", "") == "not_found"; })) << sunucudaki(id);
}

}  // namespace

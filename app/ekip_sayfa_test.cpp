// The team's sync in the page, with real parts: the team's modules and
// PouchDB bundled by esbuild into a test document that the program's own
// page route serves (so under the program's own headers and policy), the
// program's /ekip/ route forwarding to the CouchDB stand-in set up by
// scripts/ekip-kur, and real Chromium profiles as the reps' browsers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "tarayici/tarayici.hpp"
#include "tarayici/tarayici_ic.hpp"
#include "test_destek/bekle.hpp"
#include "test_destek/chromium.hpp"
#include "test_destek/couch_sunucusu.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/https_test_ortami.hpp"
#include "test_destek/yerel_sunucu.hpp"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using json = nlohmann::json;
namespace fs = std::filesystem;

const std::string EKIP = "ekip-istanbul";

// The test document: the bundle, and a few lines that start the sync as the
// page will, with the book's key of a lead by its map link.
std::string deneme_belgesi() {
  std::ifstream f(DORVEK_EKIP_DENEME, std::ios::binary);
  std::stringstream paket;
  paket << f.rdbuf();
  // A file that can't be opened and one that is empty both leave `paket` empty, so this one check
  // covers the two. Throwing here ends the test with the bundle's path; without it the first sign
  // would be a page where dorvekEkip is undefined.
  if (paket.str().empty()) throw std::runtime_error(std::string("paket yok: ") + DORVEK_EKIP_DENEME);
  // The helpers hang on `window` so that a test can call them by name through degerlendir. The
  // Maps of marks and conflicts are turned into plain objects because JSON can't carry a Map. With
  // anahtarBul, the link /maps/place/Isik written by ayse becomes the key yer:/maps/place/Isik and
  // the document ayse/yer:/maps/place/Isik, the id the tests look for.
  return "<!doctype html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>Ekip</title></head><body>"
         "<script>" +
         paket.str() +
         "</script><script>\n"
         "window.ihlaller = [];\n"
         "document.addEventListener('securitypolicyviolation', (e) => ihlaller.push(e.violatedDirective));\n"
         "window.varislar = {};\n"
         "window.gecmis = [];\n"
         "window.ekipBaslat = async (temsilci) => {\n"
         "  const { PouchDB, esitleme } = dorvekEkip;\n"
         "  window.temsilci = temsilci;\n"
         "  window.ekip = esitleme.ekipEsitlemesi({ PouchDB, temsilci, ekip: 'ekip-istanbul',\n"
         "    anahtarBul: (k) => 'yer:' + k.link, durumDegisti: (d) => gecmis.push(d.tur),\n"
         "    belgelerDegisti: (ids) => { for (const id of ids) varislar[id] = Date.now(); } });\n"
         "  await ekip.baslat();\n"
         "  return true;\n"
         "};\n"
         "window.durum = () => ekip.durum();\n"
         "window.durumMetni = () => dorvekEkip.esitleme.esitlemeMetni(ekip.durum());\n"
         "window.isaretler = () => Object.fromEntries([...dorvekEkip.model.ekipIsaretleri(ekip.belgeler(),\n"
         "  temsilci, new Date())].map(([a, l]) => [a, l.map((i) => i.metin)]));\n"
         "window.catismalar = () => Object.fromEntries([...ekip.catismalar()].map(([id, s]) =>\n"
         "  [id, s.map((v) => ({ rev: v.rev, silindi: v.silindi, durum: v.belge ? v.belge.durum : '' "
         "}))]));\n"
         "</script></body></html>";
}

// Now, as the book writes a change time.
std::string simdi_iso() {
  // Taken in UTC, as the closing Z says, with the milliseconds fixed at .000, so two calls within
  // one second give the same text. A test that needs one change to be later than another therefore
  // sets `degisim` itself. The text is 24 characters long and fits the buffer with its terminator.
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm u{};
  gmtime_r(&t, &u);
  char b[32];
  std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%S.000Z", &u);
  return b;
}

// A lead of the rep's book as the sync takes it, changed now.
json aday(const std::string& link, const std::string& durum, const json& gorusmeler = json::array()) {
  // `not` holds a private note on purpose: the first test checks that it does not reach the
  // server. `degisim` is the present moment, which is why the marks the tests expect end in
  // "bugün".
  return {{"firma_adi", "Kuaför " + link},
          {"telefon", "0212 555 01 02"},
          {"link", link},
          {"sektor", "kuaför"},
          {"il_ilce", "Kadıköy"},
          {"durum", durum},
          {"not", "özel not"},
          {"degisim", simdi_iso()},
          {"gorusmeler", gorusmeler}};
}

// The parameters of the DevTools command Network.emulateNetworkConditions. A throughput of -1
// means no throttling and the latency is 0, so `offline` is the one thing that changes.
std::string cevrimdisi_durumu(bool kapali) {
  return json({{"offline", kapali}, {"latency", 0}, {"downloadThroughput", -1}, {"uploadThroughput", -1}})
      .dump();
}

// One rep's program: the real routes on a loopback port, its own settings
// folder, the test document as its page.
class program {
 public:
  // The port is bound first because the settings need its number before the routes are set, and
  // requests are taken last, once the routes are there. The empty programi_kapat keeps a shutdown
  // request from ending the test process.
  explicit program(const fs::path& sablonlar) {
    port_ = dinleyici_.bagla();
    app::uygulama_ayarlari a;
    a.sablon_klasoru = sablonlar;
    a.port = port_;
    a.programi_kapat = [] {};
    a.ekip.klasor = ayar_.yol() / "dorvek";
    a.ekip.sunucu_bekleme_suresi = 15s;
    app::rotalari_kur(sunucu_, a);
    dinleyici_.baslat();
  }
  std::string adres() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  void baglan(const std::string& sunucu, const std::string& kullanici, const std::string& parola) {
    httplib::Client c("127.0.0.1", port_);
    // Longer than the 15 s the program is given to wait for the team's server, so that a slow
    // login comes back as the program's answer and not as this client's time-out.
    c.set_read_timeout(30s);
    // The header marks the request as one from the program's own page; the same route answers 403
    // to a request marked cross-site.
    auto y = c.Post(
        "/ekip-baglantisi", {{"Sec-Fetch-Site", "same-origin"}},
        httplib::Params{{"sunucu", sunucu}, {"ekip", EKIP}, {"kullanici", kullanici}, {"parola", parola}});
    ASSERT_TRUE(y);
    ASSERT_EQ(y->status, 200) << y->body;
  }

 private:
  // The order of these fields matters: the listener holds a reference to the server, so it is
  // built after it and destroyed before it, and the settings folder outlives both.
  test_destek::gecici_klasor ayar_{"dorvek_ekip_sayfa_ayar_"};
  httplib::Server sunucu_;
  test_destek::yerel_sunucu dinleyici_{sunucu_};
  int port_ = 0;
};

// One browser profile.
class tarayici_profili {
 public:
  tarayici_profili() { test_destek::chromium_baslat(surucu_); }
  // The browser is asked to close while surec_kimligi still gives a process, and durdur follows
  // whatever came of that. The exception is swallowed because one leaving a destructor would end
  // the whole test program.
  ~tarayici_profili() {
    if (tarayici::ic::surec_kimligi(surucu_) != -1) {
      try {
        surucu_.kapat();
      } catch (...) {
      }
    }
    surucu_.durdur();
  }
  // The tabs are kept behind pointers so that the reference returned here stays valid when the
  // vector grows; the seven-tab test holds on to seven of them. The network domain is turned on
  // for cevrimdisi, which uses it later.
  tarayici::sayfa& sekme_ac(const std::string& adres) {
    sekmeler_.push_back(std::make_unique<tarayici::sayfa>(surucu_.yeni_sayfa()));
    sekmeler_.back()->git(adres, 30s);
    sekmeler_.back()->komut("Network.enable");
    return *sekmeler_.back();
  }

 private:
  // Declared before the tabs, so that the driver object outlives the pages made from it.
  tarayici::surucu surucu_;
  std::vector<std::unique_ptr<tarayici::sayfa>> sekmeler_;
};

// The page's value arrives as JSON text and can be compared with C++ values directly. `undefined`
// has no JSON form, which is why the expressions below end in `|| null` or `|| []` where something
// may be absent. A promise such as ekipBaslat's comes back as the value it settles to.
json js(tarayici::sayfa& s, const std::string& ifade) { return json::parse(s.degerlendir(ifade)); }

// Polls every 50 ms and gives false when the time is up, so callers wrap it in ASSERT_TRUE and
// print the page's state. The 60 s leave room for real browsers and for the sync's own retries.
template <class F>
bool bekle(F kosul, std::chrono::milliseconds sure = 60s) {
  return test_destek::bekle(kosul, sure, 50ms);
}

std::string tur(tarayici::sayfa& s) { return js(s, "durum().tur").get<std::string>(); }

// The record's JSON is also a valid JavaScript literal, so it is pasted into the call as it is.
// ASSERT needs a function that returns void, and on failure it leaves this helper, not the test
// that called it.
void yaz(tarayici::sayfa& s, const json& kayit) { ASSERT_EQ(js(s, "ekip.yaz(" + kayit.dump() + ")"), true); }

// Cuts the tab off the network, or puts it back, and tells the page as the
// browser does when a Wi-Fi comes and goes. The event is sent by hand: where
// the tests run only loopback is up, so Chromium counts itself offline all
// along and never changes its mind.
void cevrimdisi(tarayici::sayfa& s, bool kapali) {
  // The network changes before the event is sent: when the page hears "online" and tries again,
  // its requests already get through, and when it hears "offline" they already fail.
  s.komut("Network.emulateNetworkConditions", cevrimdisi_durumu(kapali));
  s.degerlendir(std::string("dispatchEvent(new Event('") + (kapali ? "offline" : "online") + "')), true");
}

class ekip_sayfa : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dorvek-test", 1);
    couch_ = new test_destek::couch_sunucusu();
    // The script gets the reps as name:password and the admin's login through the environment.
    // temsilci() builds the password as the name plus "-parola", so a rep added here has to follow
    // that pattern.
    const auto kur = test_destek::komut_calistir(
        {DORVEK_EKIP_KUR, couch_->adres(), EKIP, "ayse:ayse-parola", "mehmet:mehmet-parola"},
        {{"DORVEK_COUCH_YONETICI", couch_->yonetici()}});
    ASSERT_EQ(kur.cikis, 0) << kur.hatalar;
  }
  static void TearDownTestSuite() {
    delete couch_;
    couch_ = nullptr;
  }

  void SetUp() override {
    // Written under the name the program's page route reads, so "/" serves the test document. The
    // temporary stream closes at the end of this statement, which puts the file on disk before a
    // program starts.
    std::ofstream(sablonlar_.yol() / app::SAYFA_SABLONU, std::ios::binary) << deneme_belgesi();
  }

  // A program connected as `temsilci`, and a profile with the page open and
  // its sync started.
  struct temsilci_ortami {
    // The program is declared before the profile, so on the way out the browser closes first and
    // its last requests still find a server. `sekme` is owned by the profile and is valid no
    // longer than that.
    std::unique_ptr<program> p;
    std::unique_ptr<tarayici_profili> profil;
    tarayici::sayfa* sekme = nullptr;
  };
  temsilci_ortami temsilci(const std::string& ad, const std::string& sunucu = "") {
    temsilci_ortami t;
    t.p = std::make_unique<program>(sablonlar_.yol());
    t.p->baglan(sunucu.empty() ? couch_->adres() : sunucu, ad, ad + "-parola");
    t.profil = std::make_unique<tarayici_profili>();
    t.sekme = &t.profil->sekme_ac(t.p->adres());
    EXPECT_EQ(js(*t.sekme, "ekipBaslat(" + json(ad).dump() + ")"), true);
    return t;
  }

  // What the team's server holds of a document, read as its admin.
  static json sunucudaki(const std::string& id, const std::string& sorgu = "") {
    // Asks the team's server directly, around the program, so what it shows was really stored
    // there. A missing document gives the server's error object, with "error" set and no "_rev";
    // null means that there was no answer at all.
    httplib::Client c("127.0.0.1", couch_->port());
    c.set_basic_auth("yonetici", "yonetici-parolasi");
    std::string yol = "/" + EKIP + "/";
    // Every byte that is not a letter or digit is escaped, so "ayse/yer:" becomes "ayse%2Fyer%3A"
    // and the id stays one path segment. The bytes are taken as unsigned because isalnum is
    // undefined for negative values.
    for (unsigned char ch : id) {
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", ch);
      yol += std::isalnum(ch) ? std::string(1, static_cast<char>(ch)) : std::string(b);
    }
    auto y = c.Get(yol + sorgu);
    return y ? json::parse(y->body) : json();
  }

  static test_destek::couch_sunucusu* couch_;
  test_destek::gecici_klasor sablonlar_{"dorvek_ekip_sayfa_sablon_"};
};
test_destek::couch_sunucusu* ekip_sayfa::couch_ = nullptr;

TEST_F(ekip_sayfa, iki_temsilci_iki_yonlu_esitlenir_meslektasin_aramasi_digerine_ulasir) {
  auto ayse = temsilci("ayse");
  auto mehmet = temsilci("mehmet");
  // Both have caught up before anything is written, so the time measured below is that of the live
  // feed and not of the first full sync.
  ASSERT_TRUE(bekle([&] { return tur(*ayse.sekme) == "esitlendi" && tur(*mehmet.sekme) == "esitlendi"; }))
      << js(*ayse.sekme, "durum()").dump() << js(*mehmet.sekme, "durum()").dump();
  EXPECT_THAT(js(*ayse.sekme, "durumMetni()").get<std::string>(), HasSubstr("Eşitlendi "));

  const std::string simdi = js(*ayse.sekme, "new Date().toISOString()");
  yaz(*ayse.sekme, aday("/maps/place/Isik", "Arandı",
                        json::array({{{"zaman", simdi}, {"sonuc", "Ulaşılamadı"}, {"not", "kapalıydı"}}})));
  // Taken once the local write has returned. `varislar` is filled in the other browser, but both
  // read the clock of the same machine, so the difference is the time under way. It is printed and
  // has no limit to pass.
  const double yazildi = js(*ayse.sekme, "Date.now()");
  ASSERT_TRUE(
      bekle([&] { return !js(*mehmet.sekme, "isaretler()['yer:/maps/place/Isik'] || null").is_null(); }));
  // The mark joins the state, the rep, the day and the result of the last call. Comparing the
  // whole array also shows that there is one mark and no more.
  EXPECT_EQ(js(*mehmet.sekme, "isaretler()['yer:/maps/place/Isik']"),
            json::array({"Arandı — ayse, bugün · Ulaşılamadı"}));
  const double vardi = js(*mehmet.sekme, "varislar['ayse/yer:/maps/place/Isik']");
  std::printf("Canlı eşitlemede bir değişikliğin diğer temsilciye ulaşması: %.0f ms\n", vardi - yazildi);
  // The note and the call's note stay in ayse's book.
  const json sunucuda = sunucudaki("ayse/yer:/maps/place/Isik");
  // Read from the server, not from mehmet's page, so a note that was sent and merely hidden would
  // be found. The call was written with `not` set to "kapalıydı" and has to arrive with its time
  // and result alone.
  EXPECT_FALSE(sunucuda.contains("not"));
  EXPECT_EQ(sunucuda["gorusmeler"], json::array({{{"zaman", simdi}, {"sonuc", "Ulaşılamadı"}}}));

  // And the other way, mehmet's lead to ayse; ayse's own lead is no mark of a colleague to her.
  yaz(*mehmet.sekme, aday("/maps/place/Isik", "Müşteri"));
  // The same link gives mehmet a document of his own, mehmet/yer:/maps/place/Isik, beside ayse's.
  // That is why both can keep a state for one business without touching each other's.
  ASSERT_TRUE(
      bekle([&] { return !js(*ayse.sekme, "isaretler()['yer:/maps/place/Isik'] || null").is_null(); }));
  EXPECT_EQ(js(*ayse.sekme, "isaretler()['yer:/maps/place/Isik']"), json::array({"Müşteri — mehmet, bugün"}));
  EXPECT_EQ(js(*ayse.sekme, "ihlaller"), json::array()) << "the bundle runs under the program's policy";
}

TEST_F(ekip_sayfa, ikisi_de_cevrimdisi_duzenler_baglaninca_ikisinin_de_degisikligi_karsiya_gecer) {
  auto ayse = temsilci("ayse");
  auto mehmet = temsilci("mehmet");
  ASSERT_TRUE(bekle([&] { return tur(*ayse.sekme) == "esitlendi" && tur(*mehmet.sekme) == "esitlendi"; }));
  // Both tabs are cut off, and known to be, before either writes; otherwise one edit could slip
  // through and the other would no longer be made blind.
  cevrimdisi(*ayse.sekme, true);
  cevrimdisi(*mehmet.sekme, true);
  ASSERT_TRUE(bekle([&] { return tur(*ayse.sekme) == "cevrimdisi" && tur(*mehmet.sekme) == "cevrimdisi"; }));
  yaz(*ayse.sekme, aday("/maps/place/Cevrimdisi", "İlgileniyor"));
  yaz(*mehmet.sekme, aday("/maps/place/Cevrimdisi", "Olumsuz"));
  yaz(*mehmet.sekme, aday("/maps/place/Baska", "Arandı"));
  // Three leads are written offline but two of them by mehmet, so his count has to be 2: it covers
  // his own changes and not ayse's.
  ASSERT_TRUE(bekle([&] { return js(*mehmet.sekme, "durum().bekleyen") == 2; }))
      << js(*mehmet.sekme, "durum()");
  EXPECT_EQ(js(*mehmet.sekme, "durumMetni()"), "Çevrimdışı, 2 değişiklik gönderilmeyi bekliyor");

  cevrimdisi(*ayse.sekme, false);
  cevrimdisi(*mehmet.sekme, false);
  ASSERT_TRUE(bekle([&] {
    return js(*ayse.sekme, "isaretler()['yer:/maps/place/Cevrimdisi'] || null") ==
               json::array({"Olumsuz — mehmet, bugün"}) &&
           js(*mehmet.sekme, "isaretler()['yer:/maps/place/Cevrimdisi'] || null") ==
               json::array({"İlgileniyor — ayse, bugün"});
  })) << js(*ayse.sekme, "isaretler()")
      << js(*mehmet.sekme, "isaretler()");
  ASSERT_TRUE(bekle([&] { return tur(*mehmet.sekme) == "esitlendi"; }));
  // The field may be missing when nothing waits, and `|| 0` makes that the same as zero.
  EXPECT_EQ(js(*mehmet.sekme, "durum().bekleyen || 0"), 0);
  EXPECT_EQ(js(*ayse.sekme, "catismalar()"), json::object()) << "two reps never write one document";
}

TEST_F(ekip_sayfa,
       ayni_temsilci_iki_bilgisayarda_cevrimdisi_duzenleyince_iki_surum_de_kalir_secilince_biter) {
  // Two programs and two browser profiles under one login stand for two computers: nothing local
  // is shared, and the team's server is the one place where they meet.
  auto ev = temsilci("ayse");
  auto is = temsilci("ayse");
  yaz(*ev.sekme, aday("/maps/place/Iki", "Arandı"));
  const std::string id = "ayse/yer:/maps/place/Iki";
  // Gives the document, or undefined while it has not arrived. `!!` in front turns that into true
  // or false for the wait, and ".durum" behind it reads the state further down.
  const std::string bul = "ekip.belgeler().find((d) => d._id === " + json(id).dump() + ")";
  // The second computer has to hold the first version before the cut, so that both later edits
  // grow from the same revision and end up as two branches of one document.
  ASSERT_TRUE(bekle([&] { return js(*is.sekme, "!!" + bul) == true; }));
  ASSERT_TRUE(bekle([&] { return tur(*ev.sekme) == "esitlendi" && tur(*is.sekme) == "esitlendi"; }));

  // Each computer's pull and push keep checkpoints of their own on the team's server, so that neither resumes
  // from where the other one got to: PouchDB names a checkpoint after both databases, and each browser's
  // local copy has an id of its own. Which ones a page used, its requests say.
  const auto denetim_noktalari = [](tarayici::sayfa& s) {
    // The resource timings list a path once per request, so the Set removes the repeats. What is
    // left is one checkpoint for the pull and one for the push, hence the 2 expected from each
    // page.
    return js(s,
              "[...new Set(performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname)"
              ".filter((p) => p.startsWith('/ekip/_local/')))].sort()");
  };
  const json evdeki = denetim_noktalari(*ev.sekme);
  const json isteki = denetim_noktalari(*is.sekme);
  ASSERT_EQ(evdeki.size(), 2u) << evdeki;
  ASSERT_EQ(isteki.size(), 2u) << isteki;
  // Equal names would fall together in the set: if the two computers shared a checkpoint, fewer
  // than four would remain.
  const std::set<std::string> hepsi = {evdeki[0], evdeki[1], isteki[0], isteki[1]};
  EXPECT_EQ(hepsi.size(), 4u) << evdeki << isteki;
  httplib::Client yonetici("127.0.0.1", couch_->port());
  yonetici.set_basic_auth("yonetici", "yonetici-parolasi");
  std::set<std::string> oturumlar;
  for (const std::string& yol : hepsi) {
    // The page's path starts with "/ekip", where the server has the database's name:
    // "/ekip/_local/x" is read as "/ekip-istanbul/_local/x".
    auto y = yonetici.Get("/" + EKIP + yol.substr(std::string("/ekip").size()));
    ASSERT_TRUE(y);
    ASSERT_EQ(y->status, 200) << yol << " " << y->body;
    oturumlar.insert(json::parse(y->body)["session_id"].get<std::string>());
  }
  EXPECT_EQ(oturumlar.size(), 4u) << "four replications, each with its own checkpoint on the server";

  cevrimdisi(*ev.sekme, true);
  cevrimdisi(*is.sekme, true);
  ASSERT_TRUE(bekle([&] { return tur(*ev.sekme) == "cevrimdisi" && tur(*is.sekme) == "cevrimdisi"; }))
      << tur(*ev.sekme) << " " << tur(*is.sekme);
  json evde = aday("/maps/place/Iki", "Müşteri");
  // Fixed times half an hour apart replace the ones from aday, which could fall within the same
  // second. The order of the two versions is then known: the 09:30 edit comes before the 09:00
  // one.
  evde["degisim"] = "2026-12-19T09:00:00.000Z";
  json iste = aday("/maps/place/Iki", "Olumsuz");
  iste["degisim"] = "2026-12-19T09:30:00.000Z";
  yaz(*ev.sekme, evde);
  yaz(*is.sekme, iste);
  cevrimdisi(*ev.sekme, false);
  cevrimdisi(*is.sekme, false);

  // Both versions on both computers, the newest first, whichever the database would call its winner.
  for (auto* s : {ev.sekme, is.sekme}) {
    // `|| []` covers the time before the conflict is known, when the id has no entry. On a
    // time-out the message prints every leaf revision the local databases hold, which tells a
    // version that did not arrive from one that was not shown.
    ASSERT_TRUE(bekle([&] { return js(*s, "(catismalar()[" + json(id).dump() + "] || []).length") == 2; }))
        << js(*s, "catismalar()") << js(*s, "durum()") << sunucudaki(id, "?conflicts=true")
        << js(*s, "ekip.yerel.get(" + json(id).dump() + ", { open_revs: 'all' })") << js(*s, "gecmis")
        << js(*is.sekme, "gecmis")
        << js(*is.sekme, "ekip.yerel.get(" + json(id).dump() + ", { open_revs: 'all' })");
    const json c = js(*s, "catismalar()[" + json(id).dump() + "]");
    EXPECT_EQ(c[0]["durum"], "Olumsuz");
    EXPECT_EQ(c[1]["durum"], "Müşteri");
  }
  // Chosen at home: gone on both, the chosen version kept everywhere.
  const std::string secilen = js(*ev.sekme, "catismalar()[" + json(id).dump() + "][1].rev");
  js(*ev.sekme, "ekip.sec(" + json(id).dump() + ", " + json(secilen).dump() + ").then(() => true)");
  // The second computer did not make the choice itself; it has to learn through the sync both that
  // the conflict is over and which version stayed.
  for (auto* s : {ev.sekme, is.sekme}) {
    ASSERT_TRUE(bekle([&] { return js(*s, "catismalar()") == json::object(); })) << js(*s, "catismalar()");
    EXPECT_EQ(js(*s, bul + ".durum"), "Müşteri");
  }
  EXPECT_EQ(sunucudaki(id)["durum"], "Müşteri");

  // A deletion on one computer against an edit on the other is shown too.
  ASSERT_TRUE(bekle([&] { return tur(*ev.sekme) == "esitlendi" && tur(*is.sekme) == "esitlendi"; }));
  cevrimdisi(*ev.sekme, true);
  cevrimdisi(*is.sekme, true);
  ASSERT_TRUE(bekle([&] { return tur(*ev.sekme) == "cevrimdisi" && tur(*is.sekme) == "cevrimdisi"; }));
  // Deleted at 10:00 and edited on the other computer at 10:30, again both while cut off, so the
  // edit has to be listed first.
  ASSERT_EQ(js(*ev.sekme, "ekip.sil('yer:/maps/place/Iki', '2026-12-19T10:00:00.000Z')"), true);
  iste["durum"] = "Teklif verildi";
  iste["degisim"] = "2026-12-19T10:30:00.000Z";
  yaz(*is.sekme, iste);
  cevrimdisi(*ev.sekme, false);
  cevrimdisi(*is.sekme, false);
  for (auto* s : {ev.sekme, is.sekme}) {
    // A deleted version has no document to show, so its state is the empty text and `silindi` is
    // true. The conflict stays open on the shared server; the tests after this one look at
    // documents of their own.
    ASSERT_TRUE(bekle([&] {
      return js(*s, "(catismalar()[" + json(id).dump() + "] || []).map((v) => [v.durum, v.silindi])") ==
             json::array({{"Teklif verildi", false}, {"", true}});
    })) << js(*s, "catismalar()")
        << js(*s, "ekip.yerel.get(" + json(id).dump() + ", { open_revs: 'all' })") << js(*s, "gecmis")
        << sunucudaki(id, "?open_revs=all");
  }
}

TEST_F(ekip_sayfa, baska_temsilcinin_adina_belge_dogrulamaca_reddedilir_ve_soylenir) {
  auto ayse = temsilci("ayse");
  ASSERT_TRUE(bekle([&] { return tur(*ayse.sekme) == "esitlendi"; }));
  json sahte = aday("/maps/place/Sahte", "Müşteri");
  // The note is taken out and the id, the rep and the key agree with each other, so the one thing
  // wrong with this document is that ayse sends it.
  sahte.erase("not");
  sahte["_id"] = "mehmet/yer:/maps/place/Sahte";
  sahte["temsilci"] = "mehmet";
  sahte["anahtar"] = "yer:/maps/place/Sahte";
  // Put straight into the local database, past ekip.yaz, which writes under the page's own rep.
  // The refusal can then come from nowhere but the server's validation.
  js(*ayse.sekme, "ekip.yerel.put(" + sahte.dump() + ").then(() => true)");
  ASSERT_TRUE(bekle([&] { return js(*ayse.sekme, "durum().reddedilen.length") == 1; }))
      << js(*ayse.sekme, "durum()");
  EXPECT_EQ(js(*ayse.sekme, "durum().reddedilen[0].kimlik"), "mehmet/yer:/maps/place/Sahte");
  EXPECT_EQ(tur(*ayse.sekme), "esitlendi") << "the sync itself goes on";
  EXPECT_THAT(js(*ayse.sekme, "durumMetni()").get<std::string>(), HasSubstr("1 kayıt sunucuca reddedildi"));
  EXPECT_EQ(sunucudaki("mehmet/yer:/maps/place/Sahte")["error"], "not_found");
  EXPECT_EQ(js(*ayse.sekme, "ekip.belgeler().some((d) => d._id === 'mehmet/yer:/maps/place/Sahte')"), false)
      << "a refused document is nobody's mark";
  // The sync goes on: ayse's own lead still goes out.
  yaz(*ayse.sekme, aday("/maps/place/Gercek", "Arandı"));
  // "_rev" is present in a stored document and absent from the server's "not_found" answer, so the
  // poll goes on until the lead has arrived.
  ASSERT_TRUE(bekle([&] { return sunucudaki("ayse/yer:/maps/place/Gercek").contains("_rev"); }));
}

TEST_F(ekip_sayfa, yedi_sekmede_tek_eslitleme_sayfa_takilmaz_lider_kapaninca_baskasi_devralir) {
  auto mehmet = temsilci("mehmet");
  // One program and one profile, so the seven tabs share an origin and its storage. Seven is one
  // more than the six HTTP/1.1 connections Chromium opens to a host: if each tab held a feed of
  // its own, the last one could not load.
  program p(sablonlar_.yol());
  p.baglan(couch_->adres(), "ayse", "ayse-parola");
  tarayici_profili profil;
  std::vector<tarayici::sayfa*> sekmeler;
  for (int i = 0; i < 7; ++i) {
    // The seventh loads as the first did: the sync holds no more than one connection.
    sekmeler.push_back(&profil.sekme_ac(p.adres()));
    ASSERT_EQ(js(*sekmeler.back(), "ekipBaslat('ayse')"), true) << i;
  }
  for (auto* s : sekmeler) ASSERT_TRUE(bekle([&] { return tur(*s) == "esitlendi"; })) << js(*s, "durum()");
  // Counts the tabs that call themselves the leader. Two would mean that the sync runs twice, none
  // that it has stopped.
  auto liderler = [&] {
    int n = 0;
    for (auto* s : sekmeler) n += js(*s, "ekip.liderMi()").get<bool>() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(liderler(), 1);
  EXPECT_EQ(js(*sekmeler[0], "ekip.liderMi()"), true);

  // A write in a following tab goes out through the syncing one.
  yaz(*sekmeler[6], aday("/maps/place/Yedinci", "Arandı"));
  ASSERT_TRUE(
      bekle([&] { return !js(*mehmet.sekme, "isaretler()['yer:/maps/place/Yedinci'] || null").is_null(); }));

  // The syncing tab closes: another takes over, and the sync goes on.
  sekmeler[0]->komut("Page.close");
  // Taken off the list so that no script is run in the closed tab; the page object itself still
  // belongs to the profile.
  sekmeler.erase(sekmeler.begin());
  ASSERT_TRUE(bekle([&] { return liderler() == 1; }));
  yaz(*mehmet.sekme, aday("/maps/place/Devir", "Müşteri"));
  for (auto* s : sekmeler) {
    // Checked in each of the six that remain: the change reaches the new leader through the server
    // and the others through the shared local copy.
    ASSERT_TRUE(bekle([&] { return !js(*s, "isaretler()['yer:/maps/place/Devir'] || null").is_null(); }))
        << js(*s, "[durum(), ekip.liderMi()]");
  }
}

TEST_F(ekip_sayfa, sunucunun_500u_ve_kapanmasi_sayfada_soylenir_yerel_yazma_surer) {
  auto couch_gibi = std::make_unique<test_destek::arka_plan_sunucusu>();
  auto& s = couch_gibi->sunucu();
  s.Post("/_session", [](const httplib::Request&, httplib::Response& y) {
    y.set_content(R"({"ok":true,"name":"ayse","roles":[]})", "application/json");
  });
  s.Get("/" + EKIP + "/", [](const httplib::Request&, httplib::Response& y) {
    y.set_content(R"({"db_name":"ekip-istanbul","update_seq":"0"})", "application/json");
  });
  // Runs before the routes. The two paths needed for connecting go through to their handlers and
  // anything else gets a 500, so the connection succeeds and the sync then fails at its first real
  // request.
  s.set_pre_routing_handler([](const httplib::Request& i, httplib::Response& y) {
    if (i.path == "/_session" || i.path == "/" + EKIP + "/")
      return httplib::Server::HandlerResponse::Unhandled;
    y.status = 500;
    y.set_content(R"({"error":"unknown_error","reason":"disk dolu"})", "application/json");
    return httplib::Server::HandlerResponse::Handled;
  });
  couch_gibi->baslat();
  auto ayse = temsilci("ayse", couch_gibi->adres(""));
  ASSERT_TRUE(bekle([&] { return tur(*ayse.sekme) == "sunucu_hatasi"; })) << js(*ayse.sekme, "durum()");
  EXPECT_EQ(js(*ayse.sekme, "durum().kod"), 500);
  yaz(*ayse.sekme, aday("/maps/place/Yerel", "Arandı"));
  ASSERT_TRUE(bekle([&] {
    return js(*ayse.sekme, "durumMetni()") ==
           "Ekip sunucusu hata verdi (500), 1 değişiklik gönderilmeyi bekliyor";
  })) << js(*ayse.sekme, "durumMetni()");

  couch_gibi.reset();
  // From here on connections are refused, and the state changes when the sync next tries. This
  // wait therefore gets more time than the usual 60 s.
  ASSERT_TRUE(bekle([&] { return tur(*ayse.sekme) == "ulasilamiyor"; }, 90s)) << js(*ayse.sekme, "durum()");
  EXPECT_EQ(js(*ayse.sekme, "durumMetni()"),
            "Ekip sunucusuna ulaşılamıyor, 1 değişiklik gönderilmeyi bekliyor");
  EXPECT_EQ(js(*ayse.sekme, "ekip.belgeler().map((d) => d._id)"),
            json::array({"ayse/yer:/maps/place/Yerel"}));
}

}  // namespace

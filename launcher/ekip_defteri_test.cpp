// The team's book in the page as a rep meets it: the real program started
// as a rep starts it (it binds 127.0.0.1:5000 and serves the page that
// ships), the CouchDB stand-in set up by scripts/ekip-kur, and real Chromium
// profiles driven only through the page's own elements.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "tarayici/tarayici.hpp"
#include "test_destek/bekle.hpp"
#include "test_destek/chromium.hpp"
#include "test_destek/couch_sunucusu.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/yerel_sunucu.hpp"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using json = nlohmann::json;
namespace fs = std::filesystem;

const std::string EKIP = "ekip-istanbul";
const std::string ADRES = "http://127.0.0.1:5000/";

// The program as a rep starts it, with its own settings folder; no desktop
// (no update question), a stand-in for the desktop's opener, and no Secret
// Service (the password is kept for the session). Its console goes to a file.
class program {
 public:
  program() {
    std::ofstream acici(klasor_.yol() / "xdg-open");
    acici << "#!/bin/sh\nexit 0\n";
    acici.close();
    fs::permissions(klasor_.yol() / "xdg-open", fs::perms::owner_all);
    std::vector<std::string> ortam;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string d = *e;
      if (d.starts_with("DISPLAY=") || d.starts_with("WAYLAND_DISPLAY=") || d.starts_with("PATH=") ||
          d.starts_with("XDG_CONFIG_HOME=") || d.starts_with("DBUS_SESSION_BUS_ADDRESS=")) {
        continue;
      }
      ortam.push_back(d);
    }
    ortam.push_back("PATH=" + klasor_.yol().string() + ":/usr/local/bin:/usr/bin:/bin");
    ortam.push_back("XDG_CONFIG_HOME=" + klasor_.yol().string());
    ortam.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/dorvek-test");
    std::vector<char*> envp;
    for (auto& e : ortam) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t eylemler;
    posix_spawn_file_actions_init(&eylemler);
    const std::string konsol = (klasor_.yol() / "konsol.txt").string();
    posix_spawn_file_actions_addopen(&eylemler, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&eylemler, 1, konsol.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&eylemler, 1, 2);
    std::string yol = DORVEK_IKILI;
    char* argv[] = {yol.data(), nullptr};
    EXPECT_EQ(::posix_spawn(&pid_, yol.c_str(), &eylemler, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&eylemler);
    EXPECT_TRUE(test_destek::bekle(
        [] {
          httplib::Client c("127.0.0.1", 5000);
          c.set_connection_timeout(1);
          return static_cast<bool>(c.Get("/ekip-baglantisi"));
        },
        30s, 50ms));
  }
  ~program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  program(const program&) = delete;
  std::string konsol() const {
    std::ifstream f(klasor_.yol() / "konsol.txt");
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  program& operator=(const program&) = delete;

 private:
  test_destek::gecici_klasor klasor_{"dorvek_ekip_defteri_"};
  pid_t pid_ = -1;
};

// The same rep's other computer: the program's own routes, on a port of
// their own, serving the page that ships, with their own settings folder.
// (One program serving two browsers at once is not what these tests are
// about: its cap on open team requests is shared by both.)
class ikinci_program {
 public:
  ikinci_program() {
    app::uygulama_ayarlari a;
    a.sablon_klasoru = DORVEK_SABLONLAR;
    a.port = yerel_.bagla();
    a.programi_kapat = [] {};
    a.ekip.klasor = ayar_.yol() / "dorvek";
    app::rotalari_kur(sunucu_, a);
    yerel_.baslat();
  }
  std::string adres() const { return yerel_.adres("/"); }

 private:
  test_destek::gecici_klasor ayar_{"dorvek_ekip_ikinci_"};
  httplib::Server sunucu_;
  test_destek::yerel_sunucu yerel_{sunucu_};
};

// One browser profile: a Chromium of its own.
class profil {
 public:
  profil() { test_destek::chromium_baslat(surucu_); }
  ~profil() {
    try {
      surucu_.kapat();
    } catch (...) {
    }
    surucu_.durdur();
  }
  tarayici::sayfa& sekme_ac(const std::string& adres = ADRES) {
    sekmeler_.push_back(std::make_unique<tarayici::sayfa>(surucu_.yeni_sayfa()));
    tarayici::sayfa& s = *sekmeler_.back();
    s.komut("Page.addScriptToEvaluateOnNewDocument",
            json({{"source",
                   "window.__ihlaller = []; document.addEventListener('securitypolicyviolation', e =>"
                   "  window.__ihlaller.push(e.effectiveDirective + ' ' + e.blockedURI))"}})
                .dump());
    s.git(adres, 30s);
    return s;
  }

 private:
  tarayici::surucu surucu_;
  std::vector<std::unique_ptr<tarayici::sayfa>> sekmeler_;
};

json js(tarayici::sayfa& s, const std::string& ifade) { return json::parse(s.degerlendir(ifade)); }

template <class F>
bool bekle(F kosul) {
  return test_destek::bekle(kosul, 60s, 50ms);
}

std::string metin(tarayici::sayfa& s, const std::string& id) {
  return js(s, "document.getElementById('" + id + "').textContent").get<std::string>();
}
bool gizli(tarayici::sayfa& s, const std::string& id) {
  return js(s, "document.getElementById('" + id + "').hidden || !document.getElementById('" + id +
                   "').getClientRects().length")
      .get<bool>();
}

// Opens the "Ekip" dialog (unless open), fills it as the rep types and
// presses "Bağlan"; waits for the program's answer.
void baglan(tarayici::sayfa& s, const std::string& sunucu, const std::string& kullanici,
            const std::string& parola) {
  if (js(s, "document.getElementById('ekip-penceresi').open") == false)
    s.tikla(s.ilkini_bul("#ekip-dugmesi"));
  ASSERT_TRUE(bekle([&] { return js(s, "document.getElementById('ekip-penceresi').open") == true; }));
  js(s, "(() => { const k = (id, v) => { document.getElementById(id).value = v; }; k('ekip-sunucu', " +
            json(sunucu).dump() + "); k('ekip-adi', " + json(EKIP).dump() + "); k('ekip-kullanici', " +
            json(kullanici).dump() + "); k('ekip-parola', " + json(parola).dump() + "); return true; })()");
  js(s, "document.getElementById('ekip-mesaji').textContent = ''; true");
  s.tikla(s.ilkini_bul("#ekip-baglan"));
  ASSERT_TRUE(bekle([&] {
    const std::string m = metin(s, "ekip-mesaji");
    return !m.empty() && m != "Bağlanılıyor…";
  }));
}

// A key pressed and let go, as the keyboard sends it.
void tus(tarayici::sayfa& s, const std::string& ad, int kod, const std::string& metin = "") {
  json d = {{"type", "keyDown"}, {"key", ad}, {"code", ad}, {"windowsVirtualKeyCode", kod}};
  if (!metin.empty()) d["text"] = metin;
  s.komut("Input.dispatchKeyEvent", d.dump());
  s.komut("Input.dispatchKeyEvent",
          json({{"type", "keyUp"}, {"key", ad}, {"code", ad}, {"windowsVirtualKeyCode", kod}}).dump());
}

// The book's rows as the rep sees them.
json satirlar(tarayici::sayfa& s) {
  return js(s,
            "[...document.querySelectorAll('#defter-satirlari tr')].map(tr => ({"
            "  ad: tr.querySelector('.ad').textContent, durum: tr.querySelector('select').value,"
            "  not: tr.querySelector('textarea').value }))");
}

// What a tab knows, for a failure's message: its book, the sync's state and
// the revisions of its local copy.
std::string tani(tarayici::sayfa& s) {
  return satirlar(s).dump() + " | " + metin(s, "ekip-durumu") + " | " +
         js(s,
            "(async () => { const r = []; for (const { name } of await indexedDB.databases()) {"
            "  if (!name.startsWith('_pouch_')) continue;"
            "  const db = await new Promise(t => { const q = indexedDB.open(name); q.onsuccess = () => "
            "t(q.result); });"
            "  for (const ad of db.objectStoreNames) { if (ad !== 'document-store') continue;"
            "    r.push(JSON.stringify(await new Promise(t => { const q = "
            "db.transaction(ad).objectStore(ad).getAll();"
            "      q.onsuccess = () => t(q.result.map(d => [d.id, d.rev, d.deleted, d.winningRev])); }))); }"
            "  db.close(); } return r.join(' '); })()")
             .dump();
}

// Picks a lead's status in its row, as the rep does.
void durum_sec(tarayici::sayfa& s, const std::string& ad, const std::string& durum) {
  js(s,
     "(() => { const tr = [...document.querySelectorAll('#defter-satirlari tr')].find(tr =>"
     "  tr.querySelector('.ad').textContent === " +
         json(ad).dump() + "); const sec = tr.querySelector('select'); sec.focus(); sec.value = " +
         json(durum).dump() + "; sec.dispatchEvent(new Event('change')); return true; })()");
}

// Reads a backup file into the book through the page's import control.
void ice_aktar(tarayici::sayfa& s, const fs::path& dosya) {
  s.komut(
      "DOM.setFileInputFiles",
      json({{"files", {dosya.string()}}, {"objectId", s.ilkini_bul("#defter-dosya").nesne_kimligi}}).dump());
}

// The lead every test starts from: a note, a call with its note and a
// follow-up, none of which may leave the rep's book.
const std::string ALI_LINKI = "https://www.google.com/maps/place/Kuaf%C3%B6r+Ali/@40.99,29.02,17z";
const std::string ALI = "ayse/yer:/maps/place/Kuaför Ali/@40.99,29.02,17z";
json ali_yedegi() {
  return json::array({{{"firma_adi", "Kuaför Ali"},
                       {"telefon", "0532 123 45 67"},
                       {"link", ALI_LINKI},
                       {"sektor", "kuaför"},
                       {"il_ilce", "Kadıköy"},
                       {"durum", "Arandı"},
                       {"not", "gizli not"},
                       {"takip_tarihi", "2026-12-30"},
                       {"takip_notu", "tekrar ara"},
                       {"degisim", "2026-12-18T09:00:00.000Z"},
                       {"gorusmeler", json::array({{{"zaman", "2026-12-18T08:30:00.000Z"},
                                                    {"sonuc", "Ulaşılamadı"},
                                                    {"not", "görüşme notu"}}})}}});
}

class ekip_defteri : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second program runs in this process: it must never reach the
    // desktop's own password store.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dorvek-test", 1);
    const auto kur = test_destek::komut_calistir({DORVEK_EKIP_KUR, couch_.adres(), EKIP, "ayse:ayse-parola"},
                                                 {{"DORVEK_COUCH_YONETICI", couch_.yonetici()}});
    ASSERT_EQ(kur.cikis, 0) << kur.hatalar;
    program_ = std::make_unique<program>();
  }

  void TearDown() override {
    if (HasFailure()) std::fprintf(stderr, "Programın konsolu:\n%s\n", program_->konsol().c_str());
  }

  // What the team's server holds of a document, read as its admin; null when none.
  json sunucudaki(const std::string& id) {
    const auto y = couch_.belge(EKIP, id);
    return y.durum == 200 ? json::parse(y.govde) : json();
  }

  // The status the team's server holds for a lead of ayse's ("" when none).
  std::string sunucudaki_durum(const std::string& id) {
    const json b = sunucudaki(id);
    return b.is_object() ? b.value("durum", "") : "";
  }

  test_destek::couch_sunucusu couch_;
  std::unique_ptr<program> program_;
  test_destek::gecici_klasor dosyalar_{"dorvek_ekip_dosya_"};
};

TEST_F(ekip_defteri, baglanir_defteri_paylasir_ikinci_profile_tasir_ve_kaldirilinca_eskisi_gibi_calisir) {
  profil ev;
  tarayici::sayfa& a = ev.sekme_ac();
  // Not connected: only the button; the book works as ever.
  EXPECT_TRUE(gizli(a, "ekip-durumu"));
  EXPECT_FALSE(gizli(a, "ekip-dugmesi"));
  // On a phone, by the keyboard: the dialog opens on its first empty field,
  // every control a fingertip's size, Escape closes it.
  a.komut("Emulation.setDeviceMetricsOverride",
          R"({"width": 375, "height": 812, "deviceScaleFactor": 3, "mobile": true})");
  js(a, "document.getElementById('ekip-dugmesi').focus(), true");
  tus(a, "Enter", 13, "\r");
  ASSERT_TRUE(bekle([&] { return js(a, "document.getElementById('ekip-penceresi').open") == true; }));
  EXPECT_EQ(js(a, "document.activeElement.id"), "ekip-sunucu");
  EXPECT_EQ(js(a, "document.getElementById('ekip-mesaji').textContent"), "Ekip bağlantısı yok.");
  EXPECT_EQ(
      js(a,
         "[...document.querySelectorAll('#ekip-penceresi button, #ekip-penceresi input, #ekip-dugmesi')]"
         "  .map(e => e.getBoundingClientRect()).filter(k => k.width < 44 || k.height < 44 || k.right > 375)"
         "  .length"),
      0);
  EXPECT_EQ(js(a, "[...document.querySelectorAll('#ekip-penceresi label')].map(l => l.textContent)"),
            json::array({"Sunucu adresi", "Ekip", "Kullanıcı adı", "Parola"}));
  tus(a, "Escape", 27);
  ASSERT_TRUE(bekle([&] { return js(a, "document.getElementById('ekip-penceresi').open") == false; }));
  EXPECT_EQ(js(a, "document.activeElement.id"), "ekip-dugmesi");
  a.komut("Emulation.clearDeviceMetricsOverride");
  const fs::path yedek = dosyalar_.yol() / "yedek.json";
  std::ofstream(yedek) << ali_yedegi().dump();
  ice_aktar(a, yedek);
  ASSERT_TRUE(bekle([&] { return satirlar(a).size() == 1; }));

  baglan(a, couch_.adres(), "ayse", "yanlis-parola");
  EXPECT_EQ(metin(a, "ekip-mesaji"), "Giriş reddedildi: kullanıcı adı ya da parola yanlış.");
  EXPECT_EQ(js(a, "document.getElementById('ekip-parola').value"), "") << "cleared once sent";
  EXPECT_TRUE(gizli(a, "ekip-durumu"));
  baglan(a, couch_.adres(), "ayse", "ayse-parola");
  EXPECT_TRUE(metin(a, "ekip-mesaji").starts_with("Bağlandı: ayse · ekip-istanbul"))
      << metin(a, "ekip-mesaji");
  ASSERT_TRUE(bekle([&] { return metin(a, "ekip-durumu").starts_with("Eşitlendi "); }))
      << metin(a, "ekip-durumu");
  a.tikla(a.ilkini_bul("#ekip-kapat"));
  ASSERT_TRUE(bekle([&] { return js(a, "document.getElementById('ekip-penceresi').open") == false; }));
  // The state stays in sight in the header, for every reader of the screen.
  EXPECT_EQ(js(a, "document.getElementById('ekip-durumu').getAttribute('role')"), "status");

  // The book was brought in: the shared fields only.
  ASSERT_TRUE(bekle([&] { return !sunucudaki(ALI).is_null(); }));
  json belge = sunucudaki(ALI);
  std::set<std::string> alanlar;
  for (const auto& [ad, deger] : belge.items()) alanlar.insert(ad);
  EXPECT_EQ(alanlar, (std::set<std::string>{"_id", "_rev", "temsilci", "anahtar", "firma_adi", "telefon",
                                            "link", "sektor", "il_ilce", "durum", "degisim", "gorusmeler"}));
  EXPECT_EQ(belge["durum"], "Arandı");
  EXPECT_EQ(belge["gorusmeler"],
            json::parse(R"([{"zaman":"2026-12-18T08:30:00.000Z","sonuc":"Ulaşılamadı"}])"));
  // Nor did the password reach the page's storage.
  const json depolar =
      js(a,
         "(async () => { let s = JSON.stringify(Object.entries(localStorage)) +"
         "  JSON.stringify(Object.entries(sessionStorage));"
         "  for (const { name } of await indexedDB.databases()) {"
         "    const db = await new Promise((t, r) => { const q = indexedDB.open(name);"
         "      q.onsuccess = () => t(q.result); q.onerror = () => r(q.error); });"
         "    for (const ad of db.objectStoreNames) s += JSON.stringify(await new Promise(t => {"
         "      const q = db.transaction(ad).objectStore(ad).getAll(); q.onsuccess = () => "
         "      t(q.result); }));"
         "    db.close(); }"
         "  return [s.includes('ayse-parola'), s.includes('gizli not')]; })()");
  EXPECT_EQ(depolar, json::array({false, true})) << "the scan reads the book";

  // A status change in the book goes out.
  durum_sec(a, "Kuaför Ali", "İlgileniyor");
  ASSERT_TRUE(bekle([&] { return sunucudaki_durum(ALI) == "İlgileniyor"; }));

  // The same rep's other computer: connected, the lead comes into its book, without the note.
  ikinci_program ikinci;
  profil is;
  tarayici::sayfa& b = is.sekme_ac(ikinci.adres());
  EXPECT_TRUE(gizli(b, "ekip-durumu"));
  baglan(b, couch_.adres(), "ayse", "ayse-parola");
  b.tikla(b.ilkini_bul("#ekip-kapat"));
  ASSERT_TRUE(bekle([&] { return satirlar(b).size() == 1; })) << metin(b, "ekip-durumu");
  EXPECT_EQ(satirlar(b), json::parse(R"([{"ad":"Kuaför Ali","durum":"İlgileniyor","not":""}])"));
  // Its change comes back to the first, whose note stays.
  durum_sec(b, "Kuaför Ali", "Müşteri");
  ASSERT_TRUE(bekle([&] { return satirlar(a)[0]["durum"] == "Müşteri"; })) << tani(a) << "\n" << tani(b);
  EXPECT_EQ(satirlar(a)[0]["not"], "gizli not");

  // A note alone sends nothing, and what came from the team is not sent
  // back: the next status change is the document's very next version.
  const auto surum = [&] { return std::stoi(sunucudaki(ALI).value("_rev", "0-")); };
  const int once = surum();
  js(a,
     "(() => { const t = document.querySelector('#defter-satirlari tr textarea'); t.focus(); return true; "
     "})()");
  a.komut("Input.insertText", json({{"text", " ve ek"}}).dump());
  ASSERT_TRUE(bekle([&] {
    return js(a,
              "new Promise(t => { const r = indexedDB.open('dorvek-defter'); r.onsuccess = () => {"
              "  const q = r.result.transaction('adaylar').objectStore('adaylar').getAll();"
              "  q.onsuccess = () => { r.result.close(); t(q.result[0].not); }; }; })") == "gizli not ve ek";
  }));
  durum_sec(b, "Kuaför Ali", "Teklif verildi");
  ASSERT_TRUE(bekle([&] { return satirlar(a)[0]["durum"] == "Teklif verildi"; }))
      << tani(a) << "\n"
      << tani(b) << sunucudaki(ALI);
  EXPECT_EQ(surum(), once + 1);
  EXPECT_EQ(satirlar(a)[0]["not"], "gizli not ve ek");

  // Deleted on one, gone on the other; undone, back.
  js(b, "window.confirm = () => true");
  b.tikla(b.ilkini_bul("#defter-satirlari tr button.tehlike"));
  ASSERT_TRUE(bekle([&] { return satirlar(a).empty(); })) << tani(a) << "\n" << tani(b) << sunucudaki(ALI);
  b.tikla(b.ilkini_bul("#geri-al-dugmesi"));
  ASSERT_TRUE(bekle([&] { return satirlar(a).size() == 1; })) << tani(a) << "\n" << tani(b);
  EXPECT_EQ(satirlar(a)[0]["durum"], "Teklif verildi");
  EXPECT_EQ(js(a, "window.__ihlaller"), json::array());
  EXPECT_EQ(js(b, "window.__ihlaller"), json::array());

  // Removed: the sync stops, nothing of the team shows, the book goes on.
  a.tikla(a.ilkini_bul("#ekip-dugmesi"));
  ASSERT_TRUE(bekle([&] { return js(a, "document.getElementById('ekip-penceresi').open") == true; }));
  a.tikla(a.ilkini_bul("#ekip-kaldir"));
  ASSERT_TRUE(bekle([&] { return metin(a, "ekip-mesaji") == "Bağlantı kaldırıldı."; }));
  ASSERT_TRUE(bekle([&] { return gizli(a, "ekip-durumu"); }));
  EXPECT_EQ(js(a, "navigator.locks.query().then(q => q.held.length)"), 0) << "no tab syncs";
  a.tikla(a.ilkini_bul("#ekip-kapat"));
  durum_sec(a, "Kuaför Ali", "Olumsuz");
  ASSERT_TRUE(bekle([&] { return satirlar(a)[0]["durum"] == "Olumsuz"; }));
  // The other computer syncs on; nothing reaches this book or leaves it.
  durum_sec(b, "Kuaför Ali", "İlgileniyor");
  ASSERT_TRUE(bekle([&] { return sunucudaki_durum(ALI) == "İlgileniyor"; }));
  ASSERT_TRUE(bekle([&] { return metin(b, "ekip-durumu").starts_with("Eşitlendi "); }));
  EXPECT_EQ(satirlar(a)[0]["durum"], "Olumsuz");
  EXPECT_EQ(js(a, "window.__ihlaller"), json::array());
}

TEST_F(ekip_defteri, alti_ve_yedi_sekmede_her_sekme_acilir_calisir_biri_esitler) {
  profil p;
  tarayici::sayfa& ilk = p.sekme_ac();
  baglan(ilk, couch_.adres(), "ayse", "ayse-parola");
  ASSERT_TRUE(bekle([&] { return metin(ilk, "ekip-durumu").starts_with("Eşitlendi "); }));
  ilk.tikla(ilk.ilkini_bul("#ekip-kapat"));
  std::vector<tarayici::sayfa*> sekmeler{&ilk};
  const fs::path yedek = dosyalar_.yol() / "yedek.json";
  std::ofstream(yedek) << ali_yedegi().dump();
  for (int i = 1; i < 7; ++i) {
    sekmeler.push_back(&p.sekme_ac());
    tarayici::sayfa& s = *sekmeler.back();
    ASSERT_TRUE(bekle([&] { return metin(s, "ekip-durumu").starts_with("Eşitlendi "); }))
        << i << ": " << metin(s, "ekip-durumu");
    if (i == 5 || i == 6) {
      // The sixth and the seventh tab work as the first: a file read in, a status changed and sent.
      const std::string durum = i == 5 ? "Teklif verildi" : "Olumsuz";
      if (i == 5) ice_aktar(s, yedek);
      ASSERT_TRUE(bekle([&] { return satirlar(s).size() == 1; })) << i;
      durum_sec(s, "Kuaför Ali", durum);
      ASSERT_TRUE(bekle([&] { return sunucudaki_durum(ALI) == durum; })) << i;
    }
  }
  EXPECT_EQ(js(ilk, "navigator.locks.query().then(q => q.held.length)"), 1) << "one tab syncs";
  for (auto* s : sekmeler) {
    EXPECT_EQ(js(*s, "window.__ihlaller"), json::array());
    ASSERT_TRUE(bekle([&] { return satirlar(*s).size() == 1 && satirlar(*s)[0]["durum"] == "Olumsuz"; }));
  }

  // The firm changes the rep's password: every tab says the login was
  // refused; connecting again in one of them starts the sync in all.
  const auto kur = test_destek::komut_calistir({DORVEK_EKIP_KUR, couch_.adres(), EKIP, "ayse:yeni-parola"},
                                               {{"DORVEK_COUCH_YONETICI", couch_.yonetici()}});
  ASSERT_EQ(kur.cikis, 0) << kur.hatalar;
  durum_sec(*sekmeler[3], "Kuaför Ali", "Müşteri");
  const std::string reddedildi = "Ekip sunucusu girişi reddetti: Ekip ayarlarından yeniden bağlanın";
  for (auto* s : sekmeler) ASSERT_TRUE(bekle([&] { return metin(*s, "ekip-durumu") == reddedildi; }));
  baglan(*sekmeler[2], couch_.adres(), "ayse", "yeni-parola");
  EXPECT_TRUE(metin(*sekmeler[2], "ekip-mesaji").starts_with("Bağlandı: ayse · ekip-istanbul"));
  ASSERT_TRUE(bekle([&] { return sunucudaki_durum(ALI) == "Müşteri"; }));
  for (auto* s : sekmeler) {
    ASSERT_TRUE(bekle([&] { return metin(*s, "ekip-durumu").starts_with("Eşitlendi "); }))
        << metin(*s, "ekip-durumu");
  }
  EXPECT_EQ(js(ilk, "navigator.locks.query().then(q => q.held.length)"), 1) << "one tab syncs";
}

}  // namespace

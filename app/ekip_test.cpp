// The team's book on the program's side, with real parts: scripts/ekip-kur
// and the connection against the CouchDB stand-in (express-pouchdb in
// memory), the forwarding route through the real server code on loopback.

#include "app/ekip.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/app.hpp"
#include "app/ekip_ic.hpp"
#include "platform/ekip_kasasi.hpp"
#include "test_destek/bekle.hpp"
#include "test_destek/couch_sunucusu.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/https_test_ortami.hpp"
#include "test_destek/kapali_port.hpp"
#include "test_destek/yerel_sunucu.hpp"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using json = nlohmann::json;
namespace fs = std::filesystem;

const std::string EKIP = "ekip-istanbul";

// The stand-in server set up by the script as the firm's IT would: the team
// with ayse and mehmet, and ali, who has a user but is in no team.
class ekip_ortami : public ::testing::Test {
 protected:
  // Runs the setup script again on the shared server. An empty `yonetici` means the right admin
  // login, and `girdi` is the script's standard input, which it reads when the reps are given as
  // "-".
  static test_destek::komut_sonucu ekip_kur(const std::vector<std::string>& temsilciler,
                                            const std::string& girdi = "", const std::string& yonetici = "") {
    std::vector<std::string> arg = {DORVEK_EKIP_KUR, couch().adres(), EKIP};
    arg.insert(arg.end(), temsilciler.begin(), temsilciler.end());
    return test_destek::komut_calistir(
        arg, {{"DORVEK_COUCH_YONETICI", yonetici.empty() ? couch().yonetici() : yonetici}}, girdi);
  }

  static test_destek::couch_sunucusu& couch() {
    // Set up at the first call and kept until the process ends, so the fixtures derived from this
    // one share one server and its data. Tests therefore use document keys of their own, and one
    // that changes a login has to put it back.
    static test_destek::couch_sunucusu* c = [] {
      auto* s = new test_destek::couch_sunucusu();
      const auto kur = test_destek::komut_calistir(
          {DORVEK_EKIP_KUR, s->adres(), EKIP, "ayse:ayse-parola", "mehmet:mehmet-parola"},
          {{"DORVEK_COUCH_YONETICI", s->yonetici()}});
      // EXPECT and not ASSERT, because the lambda returns a value and ASSERT can be used only
      // where nothing is returned.
      EXPECT_EQ(kur.cikis, 0) << kur.hatalar;
      // A user of the server who belongs to no team.
      httplib::Client y("127.0.0.1", s->port());
      y.set_basic_auth("yonetici", "yonetici-parolasi");
      // CouchDB wants a user's document under the prefix org.couchdb.user: followed by the same
      // name as in the "name" field. The empty roles keep ali out of the team.
      y.Put("/_users/org.couchdb.user:ali",
            R"({"name":"ali","password":"ali-parola","roles":[],"type":"user"})", "application/json");
      y.Put("/baska-ekip", "", "application/json");
      return s;
    }();
    return *c;
  }

  // A client that goes straight to the team's server with a rep's login, around the program. The
  // tests use it to see what another member sees and to write as a colleague would.
  static httplib::Client dogrudan(const std::string& kullanici, const std::string& parola) {
    httplib::Client c("127.0.0.1", couch().port());
    c.set_basic_auth(kullanici, parola);
    return c;
  }
};

// A shared lead as the page will write it.
json aday(const std::string& temsilci, const std::string& anahtar) {
  // The id is the rep, a slash and the key, and the rep and the key are repeated as fields. The
  // validation test starts from this valid document and breaks one thing at a time; there is no
  // `not` here because a document carrying one is refused.
  return {{"_id", temsilci + "/" + anahtar},
          {"temsilci", temsilci},
          {"anahtar", anahtar},
          {"firma_adi", "Kuaför Işık"},
          {"telefon", "0212 555 01 02"},
          {"link", "https://www.google.com/maps/place/x"},
          {"sektor", "kuaför"},
          {"il_ilce", "Kadıköy"},
          {"durum", "Arandı"},
          {"degisim", "2026-12-19T10:00:00.000Z"},
          {"gorusmeler", json::array({{{"zaman", "2026-12-19T10:00:00.000Z"}, {"sonuc", "Ulaşılamadı"}}})}};
}

// As the page's encodeURIComponent writes an id into the address.
std::string yol_kodla(const std::string& id) {
  static const char* const R = "0123456789ABCDEF";
  std::string s;
  // The slash of an id becomes %2F, so the id stays one path segment: "ayse/ad:k" gives
  // "ayse%2Fad%3Ak". Letters outside ASCII are escaped byte by byte, "ü" as %C3%BC. The bytes have
  // to be unsigned, or c >> 4 could be negative and index before the table.
  for (unsigned char c : id) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      s += static_cast<char>(c);
    } else {
      s += '%';
      s += R[c >> 4];
      s += R[c & 15];
    }
  }
  return s;
}

TEST_F(ekip_ortami, ekip_kur_yeniden_calisinca_veriyi_korur_temsilci_ekler_parola_degistirir) {
  auto ayse = dogrudan("ayse", "ayse-parola");
  const json belge = aday("ayse", "kur-testi");
  // Written before the script runs a second time, so that reading it afterwards shows that the
  // database was kept and not made anew.
  auto yaz = ayse.Put("/" + EKIP + "/" + yol_kodla(belge["_id"]), belge.dump(), "application/json");
  ASSERT_TRUE(yaz);
  ASSERT_EQ(yaz->status, 201) << yaz->body;

  // Again, the reps from standard input: a new one and a changed password.
  const auto ikinci = ekip_kur({"-"}, "ayse:ayse-parola\nzeynep:zeynep-parola\nmehmet:yeni-parola\n");
  ASSERT_EQ(ikinci.cikis, 0) << ikinci.hatalar;
  EXPECT_THAT(ikinci.cikti, HasSubstr("Ekip veritabanı zaten var, verisi korunuyor"));
  EXPECT_THAT(ikinci.cikti, HasSubstr("Temsilci eklendi: zeynep"));
  EXPECT_THAT(ikinci.cikti, HasSubstr("Temsilci güncellendi: mehmet"));

  // One read shows two things: zeynep's login has been let into the team, and ayse's document has
  // survived the second run.
  auto okunan = dogrudan("zeynep", "zeynep-parola").Get("/" + EKIP + "/" + yol_kodla(belge["_id"]));
  ASSERT_TRUE(okunan);
  EXPECT_EQ(okunan->status, 200) << "the data is kept and the new rep reads it";
  auto eski = dogrudan("mehmet", "mehmet-parola").Get("/" + EKIP);
  auto yeni = dogrudan("mehmet", "yeni-parola").Get("/" + EKIP);
  ASSERT_TRUE(eski && yeni);
  // The old password has to stop working, not merely the new one start; a script that left the
  // existing user alone would still give 200 here.
  EXPECT_EQ(eski->status, 401);
  EXPECT_EQ(yeni->status, 200);
  // The server is shared by the later tests, which log mehmet in with his first password, so it is
  // put back.
  const auto geri = ekip_kur({"mehmet:mehmet-parola"});
  EXPECT_EQ(geri.cikis, 0) << geri.hatalar;
}

TEST_F(ekip_ortami, ekip_kur_basarisizligi_tek_satirda_soyler) {
  struct vaka {
    std::vector<std::string> temsilciler;
    std::string yonetici;
    std::string beklenen;
  };
  // A wrong admin login, a rep without a password, and a name with a slash in it, the character
  // that divides the rep from the key in a document's id. The empty admin field in the last two
  // stands for the right login, so the refusal is about the rep.
  const std::vector<vaka> durumlar = {
      {{"ayse:ayse-parola"}, "yonetici:yanlis", "yönetici girişi reddedildi"},
      {{"ayse"}, "", "<ad>:<parola>"},
      {{"Ayşe/x:p"}, "", "temsilci adı geçersiz"},
  };
  for (const auto& d : durumlar) {
    const auto s = ekip_kur(d.temsilciler, "", d.yonetici);
    EXPECT_NE(s.cikis, 0) << d.beklenen;
    EXPECT_THAT(s.hatalar, HasSubstr(d.beklenen));
    // Exactly one line end: the reason is told in one line, with no stack trace behind it.
    EXPECT_EQ(std::count(s.hatalar.begin(), s.hatalar.end(), '\n'), 1) << s.hatalar;
  }
  // Nobody listens on this port, so the connection is refused before any login is looked at and a
  // made-up admin will do.
  test_destek::kapali_port kapali;
  const auto ulasilamaz = test_destek::komut_calistir(
      {DORVEK_EKIP_KUR, "http://127.0.0.1:" + std::to_string(kapali.port()), EKIP, "ayse:p"},
      {{"DORVEK_COUCH_YONETICI", "a:b"}});
  EXPECT_NE(ulasilamaz.cikis, 0);
  EXPECT_THAT(ulasilamaz.hatalar, HasSubstr("sunucuya ulaşılamadı"));
}

TEST_F(ekip_ortami, dogrulama_baskasinin_adina_ve_paylasilmayan_alanla_yazmayi_reddeder) {
  auto ayse = dogrudan("ayse", "ayse-parola");
  // Puts a document under its own id with ayse's login, whatever name the document carries.
  const auto koy = [&ayse](const json& b) {
    return ayse.Put("/" + EKIP + "/" + yol_kodla(b["_id"]), b.dump(), "application/json");
  };
  json sahte = aday("mehmet", "sahte");  // mehmet's name, sent by ayse
  // The id is ayse's and the field says mehmet, the reverse of the case above: the rules have to
  // look at both, since either one alone could be made to fit.
  json sahte_alan = aday("ayse", "sahte-alan");
  sahte_alan["temsilci"] = "mehmet";
  json not_alani = aday("ayse", "notlu");
  not_alani["not"] = "özel not";
  json yanlis_tur = aday("ayse", "tur");
  // A text where the list of calls belongs. Colleagues' pages read this field as a list, so the
  // wrong type has to be stopped at the server.
  yanlis_tur["gorusmeler"] = "dün";
  for (const json& b : {sahte, sahte_alan, not_alani, yanlis_tur}) {
    auto y = koy(b);
    ASSERT_TRUE(y);
    // 403 and not 401: the login itself is accepted and it is the document that is refused.
    EXPECT_EQ(y->status, 403) << b.dump() << " " << y->body;
  }
  auto dogru = koy(aday("ayse", "dogru"));
  ASSERT_TRUE(dogru);
  // The counterpart of the four refusals: a document with nothing wrong passes, so the rules don't
  // simply turn everything away.
  ASSERT_EQ(dogru->status, 201) << dogru->body;
  // Her own document she may delete, another's not.
  const std::string rev = json::parse(dogru->body)["rev"];
  auto sil = ayse.Delete("/" + EKIP + "/ayse%2Fdogru?rev=" + rev);
  ASSERT_TRUE(sil);
  EXPECT_EQ(sil->status, 200) << sil->body;
  auto mehmetin =
      dogrudan("mehmet", "mehmet-parola")
          .Put("/" + EKIP + "/mehmet%2Fsilinecek", aday("mehmet", "silinecek").dump(), "application/json");
  ASSERT_TRUE(mehmetin);
  ASSERT_EQ(mehmetin->status, 201);
  // A deletion in the form replication sends: a stub with the id, the revision and `_deleted`. It
  // has no rep's field, so it can't be judged by that field as the documents above can.
  json silme = {
      {"_id", "mehmet/silinecek"}, {"_rev", json::parse(mehmetin->body)["rev"]}, {"_deleted", true}};
  auto y =
      ayse.Post("/" + EKIP + "/_bulk_docs", json{{"docs", json::array({silme})}}.dump(), "application/json");
  ASSERT_TRUE(y);
  // _bulk_docs reports the fate of each document in its body, so the refusal is looked for there
  // and not in the status.
  EXPECT_THAT(y->body, HasSubstr("forbidden"));
  // Nobody outside the team reads it.
  auto ali = dogrudan("ali", "ali-parola").Get("/" + EKIP);
  ASSERT_TRUE(ali);
  // Either code will do: what matters is that a user with a valid login but no place in the team
  // reads nothing.
  EXPECT_TRUE(ali->status == 401 || ali->status == 403) << ali->status;
}

// The program's routes on loopback, the connection's file in a folder of
// the test's own. No Secret Service answers here (the D-Bus address leads
// nowhere), so the password is kept for the run only.
class ekip_sunucusu : public ekip_ortami {
 protected:
  void SetUp() override {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dorvek-test", 1);
    couch();
    baslat();
  }
  void TearDown() override { durdur(); }

  // Makes a new server each time, so durdur() followed by baslat() is a restart: what was in
  // memory is gone and the settings folder stays. `ca_dosyasi_` and `bekleme_` are read here, so a
  // test that changes them has to restart. The port may change too, which is why istemci() is
  // asked anew for each request.
  void baslat() {
    sunucu_ = std::make_unique<httplib::Server>();
    dinleyici_ = std::make_unique<test_destek::yerel_sunucu>(*sunucu_);
    port_ = dinleyici_->bagla();
    app::uygulama_ayarlari a;
    a.sablon_klasoru = sablonlar_.yol();
    a.port = port_;
    // Counted instead of carried out, so that a test can see the shutdown request arrive and live
    // on.
    a.programi_kapat = [this] { ++kapatma_; };
    a.ekip.klasor = klasor();
    a.ekip.ca_dosyasi = ca_dosyasi_;
    a.ekip.sunucu_bekleme_suresi = bekleme_;
    app::rotalari_kur(*sunucu_, a);
    dinleyici_->baslat();
  }
  // The listener refers to the server, so it is stopped and destroyed first. The check lets this
  // be called when nothing is running, as TearDown does if the set-up stopped early.
  void durdur() {
    if (dinleyici_) dinleyici_->durdur();
    dinleyici_.reset();
    sunucu_.reset();
  }

  // Not made by the fixture: the program creates it when it saves, and the first connection test
  // checks the rights it gives it.
  fs::path klasor() const { return ayar_.yol() / "dorvek"; }

  httplib::Client istemci() const {
    httplib::Client c("127.0.0.1", port_);
    // Long enough that the program's own time-out decides the outcome: in the test of a silent
    // server its 504 has to arrive here.
    c.set_read_timeout(60s);
    return c;
  }

  // As the page sends it.
  static httplib::Headers sayfadan() { return {{"Sec-Fetch-Site", "same-origin"}}; }

  // Sends the form as the page does and hands back the raw result. A good login gives 200 and a
  // refused one 422, both with the text for the rep in `metin`.
  httplib::Result baglan(const std::string& sunucu, const std::string& ekip, const std::string& kullanici,
                         const std::string& parola) {
    const httplib::Params alanlar = {
        {"sunucu", sunucu}, {"ekip", ekip}, {"kullanici", kullanici}, {"parola", parola}};
    return istemci().Post("/ekip-baglantisi", sayfadan(), alanlar);
  }

  void ayse_olarak_baglan() {
    auto y = baglan(couch().adres(), EKIP, "ayse", "ayse-parola");
    ASSERT_TRUE(y);
    ASSERT_EQ(y->status, 200) << y->body;
  }

  json durum() {
    auto y = istemci().Get("/ekip-baglantisi", sayfadan());
    EXPECT_TRUE(y);
    return y ? json::parse(y->body) : json();
  }

  // The folders are declared before the server, so they outlive it, and they stay in place through
  // a restart within a test.
  test_destek::gecici_klasor ayar_{"dorvek_ekip_ayar_"};
  test_destek::gecici_klasor sablonlar_{"dorvek_ekip_sablon_"};
  std::string ca_dosyasi_;
  std::chrono::seconds bekleme_ = app::ekip::SUNUCU_BEKLEME_SURESI;
  std::unique_ptr<httplib::Server> sunucu_;
  std::unique_ptr<test_destek::yerel_sunucu> dinleyici_;
  int port_ = 0;
  // Atomic because it is raised on one of the server's worker threads and read on the test's.
  std::atomic<int> kapatma_{0};
};

TEST_F(ekip_sunucusu, baglanti_dogru_giriste_kurulur_her_hatayi_turkce_soyler) {
  test_destek::kapali_port kapali;
  struct vaka {
    std::string sunucu, ekip, kullanici, parola, beklenen;
  };
  // Each case spoils one thing and leaves the rest valid, so the message can be tied to it. Plain
  // http is refused for couch.firma.example because it is not this computer, and "Ekip" because of
  // its capital, which CouchDB database names don't allow.
  const std::vector<vaka> durumlar = {
      {couch().adres(), EKIP, "ayse", "yanlis", "Giriş reddedildi"},
      {"http://127.0.0.1:" + std::to_string(kapali.port()), EKIP, "ayse", "ayse-parola",
       "Sunucuya ulaşılamadı"},
      {couch().adres(), "olmayan-ekip", "ayse", "ayse-parola", "Sunucuda böyle bir ekip yok: olmayan-ekip."},
      {couch().adres(), EKIP, "ali", "ali-parola", "Bu ekibin üyesi değilsiniz: ekip-istanbul."},
      {"http://couch.firma.example", EKIP, "ayse", "ayse-parola", "Sunucu adresi geçersiz"},
      {couch().adres(), "Ekip", "ayse", "ayse-parola", "Ekip adı geçersiz"},
      {couch().adres(), EKIP, "ayse", "", "Kullanıcı adı ve parola gerekli."},
  };
  for (const auto& d : durumlar) {
    auto y = baglan(d.sunucu, d.ekip, d.kullanici, d.parola);
    ASSERT_TRUE(y);
    EXPECT_EQ(y->status, 422) << d.beklenen;
    EXPECT_THAT(json::parse(y->body)["metin"].get<std::string>(), HasSubstr(d.beklenen));
    // Asked after each failure: a refused login must not leave the program half connected.
    EXPECT_FALSE(durum()["bagli"]);
  }
  EXPECT_FALSE(fs::exists(klasor() / "ekip-baglantisi.json"));

  // The address is given with a slash at its end and is reported back without one below, so paths
  // can be appended to it without doubling the slash.
  auto y = baglan(couch().adres() + "/", EKIP, "ayse", "ayse-parola");
  ASSERT_TRUE(y);
  ASSERT_EQ(y->status, 200) << y->body;
  EXPECT_THAT(json::parse(y->body)["metin"].get<std::string>(), HasSubstr("Bağlandı: ayse · ekip-istanbul"));
  const json d = durum();
  EXPECT_TRUE(d["bagli"]);
  EXPECT_EQ(d["metin"], "Bağlandı: ayse · ekip-istanbul");
  EXPECT_EQ(d["sunucu"], couch().adres());
  // With no Secret Service answering, the password is held in memory, and the page is told so. The
  // check after it looks through the whole answer, so the password may not turn up in any field.
  EXPECT_THAT(d["not"].get<std::string>(), HasSubstr("Parola bu oturum için hatırlanıyor: "));
  EXPECT_THAT(d.dump(), Not(HasSubstr("ayse-parola")));

  // The file: the user's alone, whole, and without the password.
  struct stat klasor_bilgisi {
  }, dosya_bilgisi{};
  ASSERT_EQ(::stat(klasor().c_str(), &klasor_bilgisi), 0);
  ASSERT_EQ(::stat((klasor() / "ekip-baglantisi.json").c_str(), &dosya_bilgisi), 0);
  // The mask drops the bits for the file's type and leaves the rights: 0700 lets the owner alone
  // into the folder, 0600 lets the owner alone read and write the file.
  EXPECT_EQ(klasor_bilgisi.st_mode & 0777, 0700u);
  EXPECT_EQ(dosya_bilgisi.st_mode & 0777, 0600u);
  std::ifstream f(klasor() / "ekip-baglantisi.json");
  const std::string icerik((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_THAT(icerik, HasSubstr("\"kullanici\": \"ayse\""));
  EXPECT_THAT(icerik, Not(HasSubstr("ayse-parola")));
  // Makes sure that the folder is not empty, since the loop after it would pass on an empty one.
  // Together they say that the connection's file is there and that no temporary file from saving
  // it was left behind.
  EXPECT_EQ(fs::directory_iterator(klasor()) == fs::directory_iterator(), false);
  for (const auto& g : fs::directory_iterator(klasor()))
    EXPECT_EQ(g.path().filename(), "ekip-baglantisi.json");

  // After a restart without a Secret Service the password is not known, the
  // rest is kept for the form.
  durdur();
  baslat();
  const json sonra = durum();
  // Not connected, although the server, the team and the user are known: without its password the
  // saved connection serves to fill in the form and no more.
  EXPECT_FALSE(sonra["bagli"]);
  EXPECT_EQ(sonra["kullanici"], "ayse");
  EXPECT_THAT(sonra["metin"].get<std::string>(), HasSubstr("yeniden bağlanın"));

  // Removed: forgotten, file and all.
  ayse_olarak_baglan();
  // Connected again just before, so there is both a live connection and a file to remove; both are
  // checked below.
  auto sil = istemci().Delete("/ekip-baglantisi", sayfadan());
  ASSERT_TRUE(sil);
  EXPECT_EQ(sil->status, 200);
  EXPECT_EQ(json::parse(sil->body)["metin"], "Bağlantı kaldırıldı.");
  EXPECT_FALSE(durum()["bagli"]);
  EXPECT_FALSE(fs::exists(klasor() / "ekip-baglantisi.json"));
}

TEST_F(ekip_sunucusu, bozuk_baglanti_dosyasi_bildirilir_ve_kenara_ayrilir) {
  // The program set up by the fixture is stopped first, because the file is read at the start and
  // the damaged one has to be in place by then.
  durdur();
  fs::create_directories(klasor());
  // Cut off in the middle of a value, as an interrupted write would leave it, so it can't be
  // parsed.
  std::ofstream(klasor() / "ekip-baglantisi.json") << "{\"sunucu\": \"https://couch.fir";
  baslat();
  const json d = durum();
  EXPECT_FALSE(d["bagli"]);
  EXPECT_THAT(d["hata"].get<std::string>(), HasSubstr("Ekip bağlantı dosyası bozuktu"));
  std::vector<fs::path> ayrilan;
  for (const auto& g : fs::directory_iterator(klasor())) ayrilan.push_back(g.path());
  // One file and no second: the damaged one was moved aside, not copied, so the next start does
  // not stumble over it again.
  ASSERT_EQ(ayrilan.size(), 1u);
  EXPECT_THAT(ayrilan[0].filename().string(), HasSubstr("ekip-baglantisi.json.bozuk-"));
  std::ifstream f(ayrilan[0]);
  // The content is the same to the byte, so whatever can still be read from the damaged file is
  // not lost.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()),
            "{\"sunucu\": \"https://couch.fir");
  // A new connection clears the report.
  ayse_olarak_baglan();
  EXPECT_FALSE(durum().contains("hata"));
}

// https: a certificate from the authority the program trusts passes, one from
// another does not.
TEST_F(ekip_sunucusu, https_sunucusunun_sertifikasi_dogrulanir) {
  test_destek::test_sertifikalari sertifikalar;
  durdur();
  // The authority's file is handed over when the program starts, hence the stop before and the
  // start after.
  ca_dosyasi_ = sertifikalar.ca_dosyasi();
  baslat();
  // Both servers get the same answers from here, so the certificate is the one difference between
  // the refused and the accepted connection.
  const auto sahte_couch = [](test_destek::arka_plan_sunucusu& s) {
    s.sunucu().Post("/_session", [](const httplib::Request&, httplib::Response& y) {
      y.set_content(R"({"ok":true,"name":"ayse","roles":["ekip-istanbul"]})", "application/json");
    });
    s.sunucu().Get("/" + EKIP + "/", [](const httplib::Request& i, httplib::Response& y) {
      // Without a login the database answers 401, so the 200 at the end also shows that the
      // program sent the rep's login over https.
      y.status = i.has_header("Authorization") ? 200 : 401;
      y.set_content(R"({"db_name":"ekip-istanbul"})", "application/json");
    });
    s.baslat();
  };
  test_destek::arka_plan_sunucusu yabanci(sertifikalar.yabanci());
  sahte_couch(yabanci);
  auto ret = baglan(yabanci.adres(""), EKIP, "ayse", "ayse-parola");
  ASSERT_TRUE(ret);
  EXPECT_EQ(ret->status, 422);
  EXPECT_THAT(json::parse(ret->body)["metin"].get<std::string>(), HasSubstr("sertifikasına güvenilmiyor"));

  test_destek::arka_plan_sunucusu guvenilen(sertifikalar.guvenilen());
  sahte_couch(guvenilen);
  auto kabul = baglan(guvenilen.adres(""), EKIP, "ayse", "ayse-parola");
  ASSERT_TRUE(kabul);
  EXPECT_EQ(kabul->status, 200) << kabul->body;
}

// A desktop's Secret Service of the test's own: a private D-Bus session
// with gnome-keyring-daemon, its login keyring unlocked with a test
// password, in a home folder of the test's own.
class masaustu_kasasi : public ekip_sunucusu {
 protected:
  // Does not call the base class's set-up, which would point D-Bus at an address that leads
  // nowhere. The bus and the keyring have to be running and their address set before baslat(),
  // because the saved password is looked up at the start.
  void SetUp() override {
    couch();
    // The home, data and runtime folders all lie in the test's own folder, so the keyring of
    // whoever runs the tests is left alone.
    const std::vector<std::pair<std::string, std::string>> ev = {
        {"HOME", ev_.yol().string()},
        {"XDG_DATA_HOME", (ev_.yol() / "veri").string()},
        {"XDG_RUNTIME_DIR", ev_.yol().string()}};
    // With --fork the command returns once the bus is up, having printed its address and then its
    // process id. The two are read back below in that order, split at white space.
    const auto oturum = test_destek::komut_calistir(
        {"/usr/bin/dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"}, ev);
    ASSERT_EQ(oturum.cikis, 0) << oturum.hatalar;
    std::istringstream satirlar(oturum.cikti);
    std::string adres;
    satirlar >> adres >> oturum_pid_;
    ASSERT_FALSE(adres.empty());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", adres.c_str(), 1);
    auto anahtar_ortami = ev;
    anahtar_ortami.emplace_back("DBUS_SESSION_BUS_ADDRESS", adres);
    // The daemon takes the password of its login keyring from standard input. Left locked, the
    // keyring would ask for it in a dialog that nobody here could answer.
    const auto kasa =
        test_destek::komut_calistir({"/usr/bin/gnome-keyring-daemon", "--unlock", "--components=secrets"},
                                    anahtar_ortami, "deneme-parolasi");
    ASSERT_EQ(kasa.cikis, 0) << kasa.hatalar;
    baslat();
  }
  void TearDown() override {
    // The program goes first, while its bus is still there, and the bus after it.
    durdur();
    // The keyring's daemon ends with its bus.
    if (oturum_pid_ > 0) ::kill(oturum_pid_, SIGTERM);
  }

  test_destek::gecici_klasor ev_{"dorvek_ekip_ev_"};
  // Stays -1 if the bus did not start. TearDown checks for a positive number because kill with -1
  // would signal every process the user is allowed to signal.
  pid_t oturum_pid_ = -1;
};

TEST_F(masaustu_kasasi, parola_dosyaya_degil_masaustunun_kasasina_yazilir_ve_yeniden_acilista_okunur) {
  auto y = baglan(couch().adres(), EKIP, "ayse", "ayse-parola");
  ASSERT_TRUE(y);
  ASSERT_EQ(y->status, 200) << y->body;
  EXPECT_EQ(json::parse(y->body)["metin"], "Bağlandı: ayse · ekip-istanbul");
  // No note this time: it is shown when the password lasts for the session alone, and here the
  // keyring keeps it.
  EXPECT_FALSE(durum().contains("not")) << durum().dump();
  std::ifstream f(klasor() / "ekip-baglantisi.json");
  const std::string icerik((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The file says where the password is kept and not what it is; the next start reads this word to
  // know where to look.
  EXPECT_THAT(icerik, HasSubstr("\"parola\": \"secret-service\""));
  EXPECT_THAT(icerik, Not(HasSubstr("ayse-parola")));

  // The next start takes the password from the keyring and forwards with it.
  durdur();
  baslat();
  EXPECT_TRUE(durum()["bagli"]) << durum().dump();
  auto db = istemci().Get("/ekip/", sayfadan());
  ASSERT_TRUE(db);
  // `bagli` says that a password was found; a 200 from the database says that it is the right one,
  // since the team's server checks it.
  EXPECT_EQ(db->status, 200) << db->body;

  // Removed: the keyring forgets it too.
  auto sil = istemci().Delete("/ekip-baglantisi", sayfadan());
  ASSERT_TRUE(sil);
  std::string neden;
  // The keyring is asked directly, under the server, team and user the password was saved with. An
  // answer here would mean that removing the connection had deleted the file but left the password
  // behind.
  EXPECT_EQ(platform::parolayi_ac({couch().adres(), EKIP, "ayse"}, "secret-service", neden), std::nullopt);
  EXPECT_THAT(neden, HasSubstr("bulunamadı"));
}

// The team's server failing under a connection that was good: its own 500
// reaches the page as it was, a silent one and one that is gone are told
// apart, and the page's other routes never notice.
TEST_F(ekip_sunucusu, sunucunun_500u_sessizligi_ve_kapanmasi_sayfaya_soylenir) {
  durdur();
  // Short, so that the silent server below is given up after 2 s. It takes effect through the
  // restart around it.
  bekleme_ = 2s;
  baslat();
  std::atomic<bool> birak{false};
  auto couch_gibi = std::make_unique<test_destek::arka_plan_sunucusu>();
  auto& s = couch_gibi->sunucu();
  s.Post("/_session", [](const httplib::Request&, httplib::Response& y) {
    y.set_content(R"({"ok":true,"name":"ayse","roles":[]})", "application/json");
  });
  s.Get("/" + EKIP + "/", [](const httplib::Request&, httplib::Response& y) {
    y.set_content(R"({"db_name":"ekip-istanbul"})", "application/json");
  });
  s.Get("/" + EKIP + "/_all_docs", [](const httplib::Request&, httplib::Response& y) {
    y.status = 500;
    y.set_content(R"({"error":"unknown_error","reason":"disk dolu"})", "application/json");
  });
  s.Get("/" + EKIP + "/_changes", [&birak](const httplib::Request&, httplib::Response& y) {
    // Holds the answer back until the test lets go, or for 20 s at most. That is ten times the
    // program's wait, so the program gives up first.
    test_destek::bekle([&birak] { return birak.load(); }, 20s);
    y.set_content("{}", "application/json");
  });
  couch_gibi->baslat();
  auto b = baglan(couch_gibi->adres(""), EKIP, "ayse", "ayse-parola");
  ASSERT_TRUE(b);
  ASSERT_EQ(b->status, 200) << b->body;

  auto hata = istemci().Get("/ekip/_all_docs", sayfadan());
  ASSERT_TRUE(hata);
  // The status and the body are the team's server's own: the program passes a failure on and does
  // not replace it with one of its own.
  EXPECT_EQ(hata->status, 500);
  EXPECT_THAT(hata->body, HasSubstr("disk dolu"));

  auto sessiz = istemci().Get("/ekip/_changes?feed=longpoll", sayfadan());
  birak = true;
  ASSERT_TRUE(sessiz);
  // 504 for a server that took the request and stayed silent; the 502 further down is for one that
  // can't be reached at all. The page tells the rep different things for the two.
  EXPECT_EQ(sessiz->status, 504);
  EXPECT_THAT(json::parse(sessiz->body)["reason"].get<std::string>(), HasSubstr("zamanında yanıt vermedi"));

  couch_gibi.reset();
  auto kapali = istemci().Get("/ekip/", sayfadan());
  ASSERT_TRUE(kapali);
  EXPECT_EQ(kapali->status, 502);
  EXPECT_THAT(json::parse(kapali->body)["reason"].get<std::string>(), HasSubstr("Sunucuya ulaşılamadı"));
  EXPECT_TRUE(durum()["bagli"]) << "the connection stays; the page retries";
}

TEST(ekip_kurallari, yalnizca_cogaltmanin_istekleri_iletilir) {
  struct vaka {
    const char* yontem;
    const char* hedef;
    bool iletilir;
  };
  // Escapes count as what they stand for: %5Fdesign is refused like _design and %2E%2E like "..".
  // An escaped slash stays inside its segment, so ayse%2Fk is one document, while belge/ek.png has
  // a second segment and is an attachment. Of the filters _doc_ids passes, and those that run code
  // from a design document don't. A broken escape (%zz) and a zero byte (%00) are refused too.
  const vaka durumlar[] = {
      {"GET", "/ekip/", true},
      {"GET", "/ekip", true},
      {"GET", "/ekip/_changes?feed=longpoll&heartbeat=10000&since=0", true},
      {"POST", "/ekip/_changes?filter=_doc_ids", true},
      {"POST", "/ekip/_revs_diff", true},
      {"POST", "/ekip/_bulk_docs", true},
      {"POST", "/ekip/_bulk_get?revs=true", true},
      {"GET", "/ekip/_all_docs?include_docs=true", true},
      {"GET", "/ekip/_local/abc-123", true},
      {"PUT", "/ekip/_local/abc-123", true},
      {"PUT", "/ekip/ayse%2Fad%3Akuafor%7C02125550102", true},
      {"DELETE", "/ekip/ayse%2Fk?rev=1-a", true},
      {"PUT", "/ekip", false},  // creating or deleting the database
      {"DELETE", "/ekip/", false},
      {"GET", "/ekip/_design/dorvek", false},
      {"PUT", "/ekip/_design%2Fdorvek", false},
      {"GET", "/ekip/%5Fdesign%2Fdorvek", false},
      {"GET", "/ekip/_security", false},
      {"GET", "/ekip/_session", false},
      {"GET", "/ekip/../_users", false},
      {"GET", "/ekip/%2e%2e/_users", false},
      {"GET", "/ekip/%2E%2E%2F_users", false},
      {"GET", "/ekip/a/../../_users", false},
      {"GET", "/ekip/belge/ek.png", false},  // attachments
      {"GET", "/ekip//x", false},
      {"GET", "/ekip/_changes?filter=dorvek%2Fhepsi", false},
      {"GET", "/ekip/_changes?filter=_view&view=dorvek/v", false},
      {"GET", "/ekip/_all_dbs", false},
      {"GET", "/ekipler/", false},
      {"GET", "/ekip/x%zz", false},
      {"GET", "/ekip/x%00", false},
      {"POST", "/ekip/_local/a/b", false},
      {"PATCH", "/ekip/belge", false},
  };
  for (const auto& d : durumlar) {
    // The rule is asked directly with the raw target, before any decoding, so no server or
    // connection is needed here.
    EXPECT_EQ(app::ekip::ic::iletilir_mi(d.yontem, d.hedef), d.iletilir) << d.yontem << " " << d.hedef;
  }
}

TEST(ekip_kurallari, sunucu_adresi_https_ya_da_bu_bilgisayarda_http) {
  using app::ekip::ic::sunucu_adresi;
  EXPECT_EQ(sunucu_adresi("https://couch.firma.example:6984/"), "https://couch.firma.example:6984");
  // The spaces around the address go and its path stays. The scheme is recognised in capitals but
  // left as typed.
  EXPECT_EQ(sunucu_adresi(" HTTPS://couch.firma.example/couchdb "), "HTTPS://couch.firma.example/couchdb");
  EXPECT_EQ(sunucu_adresi("http://127.0.0.1:5984"), "http://127.0.0.1:5984");
  EXPECT_EQ(sunucu_adresi("http://localhost:5984"), "http://localhost:5984");
  EXPECT_EQ(sunucu_adresi("http://[::1]:5984"), "http://[::1]:5984");
  // Two of these only look local: in 127.0.0.1.evil.example the number is the start of a longer
  // name, and in localhost@evil the part before the @ is a user and the host is evil. The others
  // have another scheme or none, a login inside the address, a query, or no host.
  for (const char* ret :
       {"http://couch.firma.example", "http://127.0.0.1.evil.example", "ftp://x", "couch.firma",
        "https://ayse:p@couch.firma", "https://couch.firma/?a=b", "https://", "http://localhost@evil"}) {
    EXPECT_EQ(sunucu_adresi(ret), std::nullopt) << ret;
  }
}

TEST_F(ekip_sunucusu, bagli_degilken_503_ve_sayfa_disindan_gelen_reddedilir) {
  auto y = istemci().Get("/ekip/", sayfadan());
  ASSERT_TRUE(y);
  EXPECT_EQ(y->status, 503);
  EXPECT_THAT(json::parse(y->body)["reason"].get<std::string>(), HasSubstr("Ekip bağlantısı yok"));
  // Connected before the foreign requests, so that the 403 below comes from the rule about where a
  // request is from and not from there being no team.
  ayse_olarak_baglan();
  // "none" is what a browser sends for an address typed by hand. A request with no Sec-Fetch-Site
  // is judged by its Origin, and another port on the same machine counts as foreign.
  const httplib::Headers yabancilar[] = {
      {{"Sec-Fetch-Site", "cross-site"}},
      {{"Sec-Fetch-Site", "none"}},
      {{"Origin", "https://kotu.example"}},
      {{"Sec-Fetch-Site", "same-site"}, {"Origin", "http://127.0.0.1:1"}},
  };
  for (const auto& b : yabancilar) {
    for (const char* yol : {"/ekip/", "/ekip-baglantisi"}) {
      auto r = istemci().Get(yol, b);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 403) << yol << " " << b.begin()->second;
    }
  }
  httplib::Client baska_ad("127.0.0.1", port_);
  auto host = baska_ad.Get("/ekip/", {{"Host", "kotu.example:" + std::to_string(port_)}});
  ASSERT_TRUE(host);
  EXPECT_EQ(host->status, 403);
  // Through the server, as a test of the raw target reaching the rules.
  for (const char* yol :
       {"/ekip/_design/dorvek", "/ekip/_session", "/ekip/%2E%2E/_users", "/ekip/_security"}) {
    auto r = istemci().Get(yol, sayfadan());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403) << yol;
  }
}

TEST_F(ekip_sunucusu, belgeler_kimlikteki_2F_bozulmadan_iletilir_giris_program_ekler) {
  ayse_olarak_baglan();
  // An id with a colon, letters outside ASCII, a space, a bar and a second slash. If the program
  // decoded the path and did not encode it again, the slashes would split the id and the server
  // would look for an attachment.
  const json belge = aday("ayse", "ad:kuaför ışık|02125550102/ek");
  const std::string yol = "/ekip/" + yol_kodla(belge["_id"]);
  // The page sends no login of its own. The 201 shows that the program added the rep's, since the
  // server takes no write without one.
  auto koy = istemci().Put(yol, sayfadan(), belge.dump(), "application/json");
  ASSERT_TRUE(koy);
  ASSERT_EQ(koy->status, 201) << koy->body;
  auto oku = istemci().Get(yol, sayfadan());
  ASSERT_TRUE(oku);
  ASSERT_EQ(oku->status, 200) << oku->body;
  EXPECT_EQ(json::parse(oku->body)["_id"], belge["_id"]);
  // Stored under that id, as the team sees it.
  auto dogru = dogrudan("mehmet", "mehmet-parola").Get("/" + EKIP + "/" + yol_kodla(belge["_id"]));
  ASSERT_TRUE(dogru);
  EXPECT_EQ(dogru->status, 200);
  // A rep's own write in another's name is refused by the server, through
  // the program as well; the page's answer never asks for a password.
  const json sahte = aday("mehmet", "sahte");
  auto ret = istemci().Put("/ekip/mehmet%2Fsahte", sayfadan(), sahte.dump(), "application/json");
  ASSERT_TRUE(ret);
  EXPECT_EQ(ret->status, 403);
  auto yok = istemci().Get("/ekip/ayse%2Fyok", sayfadan());
  ASSERT_TRUE(yok);
  EXPECT_EQ(yok->status, 404);
  EXPECT_THAT(yok->body, HasSubstr("not_found")) << "the team's server's own answer, not ours";
  // With this header the browser would open its own login dialog over the page.
  EXPECT_FALSE(yok->has_header("WWW-Authenticate"));
}

TEST_F(ekip_sunucusu, bulk_docs_64_kibden_buyuk_kabul_16_mibden_buyuk_reddedilir) {
  ayse_olarak_baglan();
  json belgeler = json::array();
  for (int i = 0; i < 300; ++i) belgeler.push_back(aday("ayse", "toplu-" + std::to_string(i)));
  const std::string govde = json{{"docs", belgeler}}.dump();
  // Guards the test itself: 300 leads have to average more than 218 bytes to pass 64 KiB. If the
  // lead were made much smaller, the request would no longer show that the larger limit applies.
  ASSERT_GT(govde.size(), 64u * 1024);
  auto y = istemci().Post("/ekip/_bulk_docs", sayfadan(), govde, "application/json");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->status, 201) << y->body.substr(0, 200);
  EXPECT_EQ(json::parse(y->body).size(), 300u);
  // The bulk route answers 201 even when single documents are refused and names them in the body,
  // so the status alone would prove little.
  EXPECT_THAT(y->body, Not(HasSubstr("error")));

  // One byte over the limit, the smallest body that has to be refused.
  const std::string cok_buyuk(app::ekip::GOVDE_SINIRI + 1, ' ');
  auto ret = istemci().Post("/ekip/_bulk_docs", sayfadan(), cok_buyuk, "application/json");
  // There may be no answer to look at: the program can refuse on the declared length and close
  // while the client is still sending, which the client sees as an error.
  if (ret) {
    EXPECT_EQ(ret->status, 413);  // or the connection is closed before the body is sent
  }
  // Every other route keeps its small cap.
  auto form = istemci().Post("/ekip-baglantisi", sayfadan(), std::string(65 * 1024, 'a'), "text/plain");
  if (form) {
    EXPECT_EQ(form->status, 413);
  }
}

// A reader of a streamed answer: what came, and when the answer ended.
struct akis_okuyucu {
  // Guards `gelen`, which the reading thread appends to while the test looks at it through
  // metin().
  std::mutex kilit;
  std::string gelen;
  // Set last by the reading thread, after `durum` and `kodlama`. These two are plain fields, so a
  // test may read them only once it has seen this flag.
  std::atomic<bool> bitti{false};
  std::atomic<bool> dur{false};
  int durum = 0;
  std::string kodlama;  // the answer's Content-Encoding
  std::unique_ptr<httplib::Client> istemci;
  std::thread is;

  // `basliklar` besides the page's own Sec-Fetch-Site.
  void baslat(int port, const std::string& yol, httplib::Headers basliklar = {}) {
    basliklar.emplace("Sec-Fetch-Site", "same-origin");
    // Made on the calling thread before the reader starts, so that the destructor can shut the
    // connection from outside while the reader is blocked in it.
    istemci = std::make_unique<httplib::Client>("127.0.0.1", port);
    is = std::thread([this, yol, basliklar] {
      httplib::Client& c = *istemci;
      // Longer than the 60 s heartbeat used in the test of the limit, so that a quiet feed is not
      // ended from this side.
      c.set_read_timeout(90s);
      // What comes is kept as it came, so that a compressed answer shows.
      c.set_decompress(false);
      // Called for each piece as it arrives, so metin() grows while the answer is still open.
      // Returning false breaks the request off.
      auto y = c.Get(yol, basliklar, [this](const char* veri, size_t n) {
        std::lock_guard<std::mutex> k(kilit);
        gelen.append(veri, n);
        return !dur.load();
      });
      // An answer that was broken off gives no result, and `durum` then stays 0.
      if (y) {
        durum = y->status;
        kodlama = y->get_header_value("Content-Encoding");
      }
      bitti = true;
    });
  }
  std::string metin() {
    std::lock_guard<std::mutex> k(kilit);
    return gelen;
  }
  // Leaves as a closed tab does: its connection shut, whether or not
  // anything is on its way.
  ~akis_okuyucu() {
    // The order counts: the flag ends the reading at the next piece, stop() ends a read in which
    // nothing comes, and then the thread can be joined. Without stop() a quiet feed would hold the
    // join until its next heartbeat.
    dur = true;
    if (istemci) istemci->stop();
    if (is.joinable()) is.join();
  }
};

TEST_F(ekip_sunucusu, changes_longpoll_ve_continuous_geldikce_iletilir) {
  ayse_olarak_baglan();
  auto once = istemci().Get("/ekip/", sayfadan());
  ASSERT_TRUE(once);
  ASSERT_EQ(once->status, 200) << once->body;
  // The long poll starts from the database's present position. From 0 it would find old changes
  // and answer at once, and there would be no waiting to observe.
  const std::string son = json::parse(once->body)["update_seq"].dump();

  akis_okuyucu uzun;
  uzun.baslat(port_, "/ekip/_changes?feed=longpoll&heartbeat=2000&since=" + son);
  // The feed's opening and then its heartbeat (a line of its own) come
  // while it waits for a change.
  ASSERT_TRUE(test_destek::bekle(
      [&] {
        const std::string m = uzun.metin();
        // One line end belongs to the feed's opening and the second to a heartbeat. Both can be
        // here before the answer ends only if the program passes the pieces on as they come.
        return std::count(m.begin(), m.end(), '\n') >= 2;
      },
      30s))
      << uzun.metin();
  EXPECT_FALSE(uzun.bitti);
  // Written by a colleague straight to the server, so the change can reach the reader through the
  // feed alone.
  auto yaz =
      dogrudan("mehmet", "mehmet-parola")
          .Put("/" + EKIP + "/mehmet%2Fyeni-arama", aday("mehmet", "yeni-arama").dump(), "application/json");
  ASSERT_TRUE(yaz);
  ASSERT_EQ(yaz->status, 201);
  ASSERT_TRUE(test_destek::bekle([&] { return uzun.bitti.load(); }, 30s));
  EXPECT_EQ(uzun.durum, 200);
  EXPECT_THAT(uzun.metin(), HasSubstr("mehmet/yeni-arama"));

  // Chromium accepts compressed answers; the program passes the feed on as
  // it comes all the same, each line at once.
  akis_okuyucu surekli;
  // From 0, so the change written above is among the first lines. It has to show up while the feed
  // stays open, which a compressor collecting its input would prevent.
  surekli.baslat(port_, "/ekip/_changes?feed=continuous&heartbeat=2000&since=0",
                 {{"Accept-Encoding", "gzip, deflate, br, zstd"}});
  ASSERT_TRUE(
      test_destek::bekle([&] { return surekli.metin().find("mehmet/yeni-arama") != std::string::npos; }, 30s))
      << surekli.metin();
  EXPECT_FALSE(surekli.bitti) << "the continuous feed is passed on while it lasts";

  // A whole answer, asked as Chromium asks, comes back as the team's server
  // gave it: on loopback, compressing it only costs the program its time.
  akis_okuyucu tumu;
  tumu.baslat(port_, "/ekip/_all_docs?include_docs=true", {{"Accept-Encoding", "gzip, deflate, br, zstd"}});
  ASSERT_TRUE(test_destek::bekle([&] { return tumu.bitti.load(); }, 30s));
  EXPECT_EQ(tumu.durum, 200);
  // The reader keeps the body as it was sent and notes the encoding; an empty one means that the
  // program did not compress the answer although the request allowed it.
  EXPECT_EQ(tumu.kodlama, "");
  EXPECT_THAT(tumu.metin(), HasSubstr("mehmet/yeni-arama"));
}

TEST_F(ekip_sunucusu, acik_akislar_sinirdayken_sayfa_ve_kapatma_yanit_verir) {
  std::ofstream(sablonlar_.yol() / "index.html") << "<!DOCTYPE html><title>DORVEK</title>";
  ayse_olarak_baglan();
  std::vector<std::unique_ptr<akis_okuyucu>> akislar;
  // Fills every place. With a heartbeat a minute apart the feeds fall quiet after their first
  // changes, so nothing but the open connections is holding the places.
  for (std::size_t i = 0; i < app::ekip::ACIK_AKIS_SINIRI; ++i) {
    akislar.push_back(std::make_unique<akis_okuyucu>());
    akislar.back()->baslat(port_, "/ekip/_changes?feed=continuous&heartbeat=60000&since=0");
  }
  // Each open feed has brought the first change (the validation's design
  // document) and stays open; one request more is refused at once.
  for (const auto& a : akislar) {
    // Waits until each feed has really started; the request after it could otherwise still find a
    // free place and the 503 would depend on timing.
    ASSERT_TRUE(
        test_destek::bekle([&] { return a->metin().find("_design/dorvek") != std::string::npos; }, 30s));
  }
  auto ret = istemci().Get("/ekip/", sayfadan());
  ASSERT_TRUE(ret);
  EXPECT_EQ(ret->status, 503);
  auto fazla = istemci().Get("/ekip/_all_docs", sayfadan());
  ASSERT_TRUE(fazla);
  EXPECT_EQ(fazla->status, 503);
  // Tells the caller to come back later: the lack of a place is passing, unlike the 503 for a
  // missing connection.
  EXPECT_TRUE(fazla->has_header("Retry-After"));
  for (const auto& a : akislar) EXPECT_FALSE(a->bitti);

  // The page, the connection's state and the shutdown have to answer while the team's feeds hold
  // all their places; otherwise the rep could not even close the program.
  auto sayfa = istemci().Get("/");
  ASSERT_TRUE(sayfa);
  EXPECT_EQ(sayfa->status, 200);
  auto durum_yaniti = istemci().Get("/ekip-baglantisi", sayfadan());
  ASSERT_TRUE(durum_yaniti);
  EXPECT_EQ(durum_yaniti->status, 200);
  istemci().Get("/programi_kapat", sayfadan());
  EXPECT_EQ(kapatma_, 1);

  // A page that leaves gives its place back at once, not at the feed's next
  // heartbeat (a minute away here), and a stream that ends does the same.
  akislar.pop_back();
  // Polled because the program needs a moment to notice. The 30 s limit lies below the 60 s
  // heartbeat, so passing means that the closed connection was noticed by itself and not at the
  // next write.
  EXPECT_TRUE(test_destek::bekle(
      [&] {
        auto y = istemci().Get("/ekip/", sayfadan());
        return y && y->status == 200;
      },
      30s));
  // One place is free and the others are still held. From 0 the long poll has changes to give and
  // ends at once, so three in a row succeed only if each gives the place back when it ends.
  for (int i = 0; i < 3; ++i) {
    auto biten = istemci().Get("/ekip/_changes?feed=longpoll&since=0", sayfadan());
    ASSERT_TRUE(biten);
    EXPECT_EQ(biten->status, 200) << "try " << i;
  }
}

}  // namespace

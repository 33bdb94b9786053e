// The team's connection on Windows, under Wine: the password sealed with
// DPAPI for this user, the settings folder under %APPDATA%, the file
// written whole, and the streaming client over WinHTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/akis_istemcisi.hpp"
#include "platform/ekip_kasasi.hpp"
#include "test_destek/yerel_sunucu.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

const kasa_anahtari ANAHTAR{"https://couch.firma.example", "ekip-istanbul", "ayse"};

// Seals and opens again as the same user, then checks that damaged or foreign text is refused with
// a reason.
TEST(ekip_kasasi_win32, parola_dpapi_ile_muhurlenir_ve_yalniz_muhurden_acilir) {
  std::string neden;
  const std::optional<std::string> muhur = parolayi_muhurle(ANAHTAR, "çok-gizli parola", neden);
  ASSERT_TRUE(muhur.has_value()) << neden;
  EXPECT_EQ(muhur->find("gizli"), std::string::npos);
  EXPECT_TRUE(muhur->starts_with("dpapi:"));
  const std::optional<std::string> acik = parolayi_ac(ANAHTAR, *muhur, neden);
  ASSERT_TRUE(acik.has_value()) << neden;
  EXPECT_EQ(*acik, "çok-gizli parola");

  // A seal cut short, or one that is no seal, opens to nothing.
  const std::string bozuk = muhur->substr(0, muhur->size() - 8);
  // Each text fails at a different step. Cutting 8 digits removes 4 whole bytes, so the hex still
  // reads and DPAPI itself must refuse; the second lacks the mark; the third has the mark but no
  // hex digits.
  for (const std::string& m : {bozuk, std::string("secret-service"), std::string("dpapi:zz")}) {
    // Emptied so that a reason left from the round before cannot pass the check below.
    neden.clear();
    EXPECT_EQ(parolayi_ac(ANAHTAR, m, neden), std::nullopt) << m;
    EXPECT_FALSE(neden.empty());
  }
}

TEST(ekip_kasasi_win32, ayar_klasoru_appdata_altinda_dosya_butun_yazilir) {
  const fs::path appdata = fs::temp_directory_path() / "dorvek_ekip_appdata";
  fs::remove_all(appdata);
  const char* eski = std::getenv("APPDATA");
  // Copied at once, because changing the variable can invalidate the pointer that getenv gave.
  const std::string eski_deger = eski != nullptr ? eski : "";
  ::_putenv_s("APPDATA", appdata.string().c_str());
  EXPECT_EQ(ayar_klasoru(), appdata / "DORVEK");
  ozel_dosyaya_yaz(ayar_klasoru(), "ekip-baglantisi.json", "birinci");
  // The second write meets an existing file, so it also tests the replacing move.
  ozel_dosyaya_yaz(ayar_klasoru(), "ekip-baglantisi.json", "ikinci");
  std::ifstream f(appdata / "DORVEK" / "ekip-baglantisi.json", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()), "ikinci");
  // Windows would not let remove_all delete a file that is still open.
  f.close();
  int dosyalar = 0;
  for ([[maybe_unused]] const auto& g : fs::directory_iterator(appdata / "DORVEK")) ++dosyalar;
  EXPECT_EQ(dosyalar, 1) << "no temporary file is left behind";
  ::_putenv_s("APPDATA", eski_deger.c_str());
  fs::remove_all(appdata);
}

// A local server sends its answer in pieces, so that status, headers, body and the request as it
// arrived can each be checked.
TEST(ekip_kasasi_win32, akis_basi_once_govdeyi_parca_parca_verir_yolu_bozmaz) {
  httplib::Server s;
  std::string gelen_hedef, gelen_kimlik;
  // The handler runs on a server thread; the strings it fills are compared only after the whole
  // body has been read.
  s.Get(R"(/db/.*)", [&](const httplib::Request& i, httplib::Response& y) {
    gelen_hedef = i.target;
    gelen_kimlik = i.get_header_value("Authorization");
    y.status = 202;
    y.set_header("ETag", "\"1-a\"");
    // `konum` counts the body bytes sent so far: the calls at 0 and 2 each write two bytes, and
    // the one at 4 ends the body, which makes "x\nx\n".
    y.set_chunked_content_provider("application/json", [](size_t konum, httplib::DataSink& d) {
      if (konum >= 3) {
        d.done();
        return true;
      }
      d.write("x\n", 2);
      return true;
    });
  });
  test_destek::yerel_sunucu calisan(s);
  const int port = calisan.baslat();
  akis_istegi i;
  i.adres = "http://127.0.0.1:" + std::to_string(port) + "/db/ayse%2Fk?a=%2F";
  i.kullanici = "ayse";
  i.parola = "p";
  akis a(i);
  // Status and headers are checked before the first oku: they must be there without reading the
  // body.
  EXPECT_EQ(a.durum(), 202);
  bool etag = false;
  for (const auto& [ad, deger] : a.basliklar()) etag = etag || (ad == "ETag" && deger == "\"1-a\"");
  EXPECT_TRUE(etag);
  std::string govde, parca;
  while (a.oku(parca)) govde += parca;
  EXPECT_EQ(govde, "x\nx\n");
  // The escaped slashes must arrive as written, neither decoded to "/" nor escaped a second time.
  EXPECT_EQ(gelen_hedef, "/db/ayse%2Fk?a=%2F");
  EXPECT_EQ(gelen_kimlik, "Basic YXlzZTpw");
}

}  // namespace
}  // namespace platform

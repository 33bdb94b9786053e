/*
 * Runs the update check against a fake world that writes down its outside calls as short texts,
 * then compares the whole record, so an extra call fails a test just as a missing one does. A test
 * first sets what the fake server and user answer, then hands the functions from islevler() to
 * tek_kontrol or kontrol_dongusu, and reads the record afterwards. Tables of cases cover versions,
 * answers and addresses. The last test replaces the fake fetch with the real HTTPS client and a
 * local server.
 */
#include "app/surum_kontrolu.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "test_destek/https_test_ortami.hpp"

namespace app {
namespace {

using olaylar = std::vector<std::string>;

// The top-level domain .invalid is reserved and never resolves, so an address that slipped through
// to a real browser would reach no site.
const char* const INDIRME_ADRESI = "https://guncelleme.dorvek.invalid/indir/";

// The expected texts are written as bytes, so that a wrongly encoded source
// file on either side cannot make them agree by accident.
const std::string BASLIK = "G\xC3\xBCncelleme Mevcut!";

// A hex escape in C++ swallows every hex digit after it, so each byte sequence here must be
// followed by something other than 0-9 or a-f; otherwise the literal has to be split.
std::string beklenen_mesaj(const std::string& sunulan) {
  return "Yeni bir s\xC3\xBCr\xC3\xBCm (v" + sunulan +
         ") mevcut.\n\xC5\x9Eu anki s\xC3\xBCr\xC3\xBCm\xC3\xBCn\xC3\xBCz: v" + MEVCUT_SURUM +
         "\n\n\xC4\xB0ndirmek i\xC3\xA7in web sayfas\xC4\xB1n\xC4\xB1 a\xC3\xA7mak ister misiniz?";
}

// Takes JSON values instead of strings so that a case can put a number, null or an array where the
// checker expects text.
std::string belge(const nlohmann::json& surum, const nlohmann::json& adres) {
  return nlohmann::json{{"version", surum}, {"download_url", adres}}.dump();
}

// Thrown by the fake sleep to leave the loop, which otherwise never ends.
struct dongu_bitti {};

// Stands in for the network, the user, the browser, the process and the
// clock, and writes down every call in the order made.
struct sahte_dunya {
  // By default the server offers a usable update, so a test overrides only the part it is about.
  // This holds as long as MEVCUT_SURUM is not "2.0".
  std::function<platform::https_yaniti()> sunucu = [] {
    return platform::https_yaniti{200, belge("2.0", INDIRME_ADRESI)};
  };
  // No by default, which ends a check right after the question.
  std::function<bool()> kullanici = [] { return false; };
  bool acilis_basarili = true;
  int bekleme_hakki = 0;  // sleeps allowed before the loop is left

  olaylar kayit;
  std::vector<std::string> istenen_adresler;
  std::vector<std::pair<std::string, std::string>> sorular;

  // Replaces all five functions, so no default with a real effect is left in the result. The
  // lambdas hold `this`: the fake must outlive the returned functions, and a copy of it would
  // still record into the original.
  surum_kontrolu_islevleri islevler() {
    surum_kontrolu_islevleri f;
    f.https_getir = [this](const std::string& adres) {
      kayit.push_back("getir");
      istenen_adresler.push_back(adres);
      return sunucu();
    };
    f.evet_hayir_sor = [this](const std::string& baslik, const std::string& mesaj) {
      kayit.push_back("sor");
      sorular.emplace_back(baslik, mesaj);
      return kullanici();
    };
    f.adres_ac = [this](const std::string& adres) {
      kayit.push_back("ac " + adres);
      return acilis_basarili;
    };
    // Unlike the real exit this one returns, so tek_kontrol carries on to its end and the test can
    // read the record.
    f.cik = [this](int durum) { kayit.push_back("cik " + std::to_string(durum)); };
    f.bekle = [this](std::chrono::seconds sure) {
      kayit.push_back("bekle " + std::to_string(sure.count()));
      // The sleep is recorded before this line, so the one that leaves the loop shows too. The old
      // value is compared: with 0 the first sleep throws, with 5 the sixth.
      if (bekleme_hakki-- == 0) throw dongu_bitti{};
    };
    return f;
  }
};

platform::https_yaniti yanit(long durum, std::string govde) { return {durum, std::move(govde)}; }

// One row of a table of cases; its name is what the test list shows.
struct ornek {
  const char* ad;
  std::string deger;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of `ornek`;
// without it the failing case would be printed as raw bytes.
void PrintTo(const ornek& o, std::ostream* os) { *os << o.ad; }

TEST(surum_kontrolu, kendi_surumumuz_yayimlaninca_hic_sormaz) {
  sahte_dunya d;
  d.sunucu = [] { return yanit(200, belge(MEVCUT_SURUM, INDIRME_ADRESI)); };
  // A user who says Yes makes a wrongly asked question show up as an opening and an exit as well.
  d.kullanici = [] { return true; };
  tek_kontrol(d.islevler());
  EXPECT_EQ(d.kayit, olaylar{"getir"});
  EXPECT_EQ(d.istenen_adresler, std::vector<std::string>{VERSIYON_URL});
}

// Any textual difference is an offer: there is no ordering of versions.
class surum_kontrolu_farkli_surum : public ::testing::TestWithParam<ornek> {};

TEST_P(surum_kontrolu_farkli_surum, sorar_ve_hayirda_baska_bir_sey_yapmaz) {
  sahte_dunya d;
  const std::string sunulan = GetParam().deger;
  d.sunucu = [&] { return yanit(200, belge(sunulan, INDIRME_ADRESI)); };
  tek_kontrol(d.islevler());
  EXPECT_EQ(d.kayit, (olaylar{"getir", "sor"}));
  ASSERT_EQ(d.sorular.size(), 1u);
  EXPECT_EQ(d.sorular[0].first, BASLIK);
  EXPECT_EQ(d.sorular[0].second, beklenen_mesaj(sunulan));
}

// The first three rows are built from MEVCUT_SURUM, so they stay near misses when the version
// changes. "0.9" shows that a lower number is offered too, and the markup row that the text
// reaches the question unchanged.
INSTANTIATE_TEST_SUITE_P(surumler, surum_kontrolu_farkli_surum,
                         ::testing::Values(ornek{"fazladan_sifir", std::string(MEVCUT_SURUM) + ".0"},
                                           ornek{"v_onekli", std::string("v") + MEVCUT_SURUM},
                                           ornek{"sonda_bosluk", std::string(MEVCUT_SURUM) + " "},
                                           ornek{"eski", "0.9"}, ornek{"yeni", "2.0"},
                                           ornek{"isaretleme", "<b>2.0</b>"}));

TEST(surum_kontrolu, evete_acar_ve_acilis_basarisiz_olsa_bile_sifirla_cikar) {
  for (bool acilis : {true, false}) {
    // Names the value of `acilis` in a failure, which the line number alone would not tell.
    SCOPED_TRACE(acilis);
    sahte_dunya d;
    d.kullanici = [] { return true; };
    d.acilis_basarili = acilis;
    tek_kontrol(d.islevler());
    EXPECT_EQ(d.kayit, (olaylar{"getir", "sor", std::string("ac ") + INDIRME_ADRESI, "cik 0"}));
  }
}

// Answers in which nothing is offered; the user would say Yes to anything,
// so a question that slipped through would also open and exit.
struct sunulmayan {
  const char* ad;
  platform::https_yaniti yanit;
};

void PrintTo(const sunulmayan& s, std::ostream* os) { *os << s.ad; }

class surum_kontrolu_sunulmayan_yanit : public ::testing::TestWithParam<sunulmayan> {};

TEST_P(surum_kontrolu_sunulmayan_yanit, hic_sormaz) {
  sahte_dunya d;
  d.sunucu = [] { return GetParam().yanit; };
  d.kullanici = [] { return true; };
  tek_kontrol(d.islevler());
  EXPECT_EQ(d.kayit, olaylar{"getir"});
}

// A fully usable document, so the rows that pair it with another status can be refused for the
// status alone.
const std::string YENI = belge("2.0", INDIRME_ADRESI);

// The page, the empty body and the cut-off document make the parser throw, which tek_kontrol
// swallows; the other rows parse or are stopped by their status, and end without an offer. The
// JSON library sorts keys, so the first 20 characters of YENI are {"download_url":"htt, which
// breaks off inside a string.
INSTANTIATE_TEST_SUITE_P(
    yanitlar, surum_kontrolu_sunulmayan_yanit,
    ::testing::Values(
        sunulmayan{"durum_404", yanit(404, YENI)}, sunulmayan{"durum_500", yanit(500, YENI)},
        sunulmayan{"durum_204", yanit(204, YENI)}, sunulmayan{"durum_203", yanit(203, YENI)},
        sunulmayan{"izlenmemis_yonlendirme_302", yanit(302, YENI)},
        sunulmayan{"html", yanit(200, "<!DOCTYPE html><html><body>2.0</body></html>")},
        sunulmayan{"bos", yanit(200, "")}, sunulmayan{"yarim_json", yanit(200, YENI.substr(0, 20))},
        sunulmayan{"dizi", yanit(200, "[" + YENI + "]")}, sunulmayan{"null", yanit(200, "null")},
        sunulmayan{"sayi", yanit(200, "2.0")}, sunulmayan{"metin", yanit(200, "\"2.0\"")},
        sunulmayan{"surum_yok", yanit(200, nlohmann::json{{"download_url", INDIRME_ADRESI}}.dump())},
        sunulmayan{"surum_sayi", yanit(200, belge(2.0, INDIRME_ADRESI))},
        sunulmayan{"surum_null", yanit(200, belge(nullptr, INDIRME_ADRESI))},
        sunulmayan{"adres_yok", yanit(200, nlohmann::json{{"version", "2.0"}}.dump())},
        sunulmayan{"adres_sayi", yanit(200, belge("2.0", 5))},
        sunulmayan{"adres_null", yanit(200, belge("2.0", nullptr))},
        sunulmayan{"adres_dizi", yanit(200, belge("2.0", nlohmann::json::array({INDIRME_ADRESI})))}));

// The download address goes to the desktop's opener, which would run a
// handler, a program or a file for anything but a web address.
class surum_kontrolu_guvensiz_adres : public ::testing::TestWithParam<ornek> {};

TEST_P(surum_kontrolu_guvensiz_adres, sormaz_acmaz_cikmaz) {
  sahte_dunya d;
  const std::string adres = GetParam().deger;
  // The version is an acceptable one, so only the address can keep the question from being asked.
  // The refusal has to come before the question, not at the opening.
  d.sunucu = [&] { return yanit(200, belge("2.0", adres)); };
  d.kullanici = [] { return true; };
  tek_kontrol(d.islevler());
  EXPECT_EQ(d.kayit, olaylar{"getir"});
}

// The rows cover other schemes, relative addresses, a missing host, blanks and control characters,
// and Windows paths. Each must be valid UTF-8: `dump` throws on other bytes, and as that happens
// inside the fake fetch, tek_kontrol would swallow it and the row would pass without its address
// being examined.
INSTANTIATE_TEST_SUITE_P(
    adresler, surum_kontrolu_guvensiz_adres,
    ::testing::Values(ornek{"bos", ""}, ornek{"javascript", "javascript:alert(1)"},
                      ornek{"javascript_bolu", "JavaScript://%0Aalert(1)"},
                      ornek{"dosya", "file:///etc/passwd"}, ornek{"ftp", "ftp://guncelleme.dorvek.invalid/"},
                      ornek{"mailto", "mailto:satis@dorvek.invalid"}, ornek{"goreli_yol", "/indir/"},
                      ornek{"goreli_ad", "indir.html"},
                      ornek{"semasiz", "//guncelleme.dorvek.invalid/indir/"},
                      ornek{"bolusuz", "https:guncelleme.dorvek.invalid"}, ornek{"yalniz_sema", "https://"},
                      ornek{"sunucusuz_yol", "https:///indir/"}, ornek{"yalniz_port", "https://:443/"},
                      ornek{"yalniz_kullanici", "https://kullanici@/"}, ornek{"bos_ipv6", "https://[]/"},
                      ornek{"bosluk", "https://guncelleme dorvek.invalid/"},
                      ornek{"bastaki_bosluk", " https://guncelleme.dorvek.invalid/"},
                      ornek{"sekme", "https://guncelleme.dorvek.invalid/\t"},
                      ornek{"satir_sonu", "https://guncelleme.dorvek.invalid/\n"},
                      ornek{"del", "https://guncelleme.dorvek.invalid/\x7f"},
                      ornek{"bolunmez_bosluk", "https://guncelleme.dorvek.invalid/\xC2\xA0"},
                      ornek{"ag_paylasimi", "\\\\sunucu\\paylasim\\kurulum.exe"},
                      ornek{"windows_yolu", "C:\\x.exe"}));

// The counterpart of the refused addresses: it fails when the address rule becomes too strict.
class surum_kontrolu_guvenli_adres : public ::testing::TestWithParam<ornek> {};

TEST_P(surum_kontrolu_guvenli_adres, evete_o_adresi_acar) {
  sahte_dunya d;
  const std::string adres = GetParam().deger;
  d.sunucu = [&] { return yanit(200, belge("2.0", adres)); };
  d.kullanici = [] { return true; };
  tek_kontrol(d.islevler());
  // The opener must get the address exactly as the server wrote it, with the case of its scheme,
  // its query and its fragment untouched.
  EXPECT_EQ(d.kayit, (olaylar{"getir", "sor", "ac " + adres, "cik 0"}));
}

// The scheme counts in any letter case, and the host may be a name, an IPv4 address with a port or
// a bracketed IPv6 address. A user name is accepted when a host follows it, unlike the refused row
// that has only the user name.
INSTANTIATE_TEST_SUITE_P(
    adresler, surum_kontrolu_guvenli_adres,
    ::testing::Values(ornek{"indirme_sayfasi", INDIRME_ADRESI},
                      ornek{"buyuk_harfli_sema", "HTTP://guncelleme.dorvek.invalid"},
                      ornek{"karisik_sema_port_sorgu", "hTtPs://127.0.0.1:8443/indir?surum=2.0#son"},
                      ornek{"ipv6", "https://[::1]/"},
                      ornek{"kullanicili", "https://kullanici@guncelleme.dorvek.invalid/"}));

TEST(surum_kontrolu, hata_yalnizca_o_kontrolu_bitirir) {
  sahte_dunya getir_atar;
  // The return type is spelled out because a lambda that only throws would be deduced as void,
  // which does not fit the function's type.
  getir_atar.sunucu = []() -> platform::https_yaniti { throw std::runtime_error("ağ yok"); };
  EXPECT_NO_THROW(tek_kontrol(getir_atar.islevler()));
  EXPECT_EQ(getir_atar.kayit, olaylar{"getir"});

  sahte_dunya soru_atar;
  soru_atar.kullanici = []() -> bool { throw std::runtime_error("ekran yok"); };
  EXPECT_NO_THROW(tek_kontrol(soru_atar.islevler()));
  EXPECT_EQ(soru_atar.kayit, (olaylar{"getir", "sor"}));
}

// Every check, however it ends, is followed by the full pause, and a No is
// no reason not to ask again after it.
TEST(surum_kontrolu, her_kontrolden_sonra_iki_dakika_bekler_ve_yeniden_sorar) {
  sahte_dunya d;
  // Counts the fetches: the first throws, the second answers 500, the third offers our own
  // version, and from the fourth on there is an update to ask about.
  int tur = 0;
  d.sunucu = [&]() -> platform::https_yaniti {
    switch (tur++) {
      case 0:
        throw std::runtime_error("ağ yok");
      case 1:
        return yanit(500, "");
      case 2:
        return yanit(200, belge(MEVCUT_SURUM, INDIRME_ADRESI));
      default:
        return yanit(200, YENI);
    }
  };
  int soru = 0;
  d.kullanici = [&]() -> bool {
    // The first question falls in the fourth round and throws; those of the fifth and sixth get a
    // No.
    if (soru++ == 0) throw std::runtime_error("ekran yok");
    return false;
  };
  // Five sleeps return and the sixth throws, which makes six rounds: six fetches, three questions
  // and six pauses in the record.
  d.bekleme_hakki = 5;

  // The exception gets out because the loop sleeps outside tek_kontrol, whose catch would
  // otherwise swallow it and keep the test running for ever.
  EXPECT_THROW(kontrol_dongusu(d.islevler()), dongu_bitti);
  EXPECT_EQ(d.kayit, (olaylar{"getir", "bekle 120", "getir", "bekle 120", "getir", "bekle 120", "getir",
                              "sor", "bekle 120", "getir", "sor", "bekle 120", "getir", "sor", "bekle 120"}));
}

// Once against a real server: what the HTTPS client brings back is what the
// checker reads.
TEST(surum_kontrolu, gercek_https_sunucusundaki_belgeyi_okur) {
  platform::internet_modulunu_hazirla();
  test_destek::test_sertifikalari sertifikalar;
  test_destek::arka_plan_sunucusu sunucu(sertifikalar.guvenilen());
  sunucu.sunucu().Get("/api/version.json", [](const httplib::Request&, httplib::Response& y) {
    y.set_content(belge("2.0", INDIRME_ADRESI), "application/json");
  });
  sunucu.baslat();

  sahte_dunya d;
  d.kullanici = [] { return true; };
  // Only the fetch is replaced; question, opener and exit still record into `d`. The new fetch
  // writes nothing down, so the expected record begins with "sor".
  surum_kontrolu_islevleri f = d.islevler();
  // Ignores the address it is asked for and goes to the local server, with the test's own CA file
  // for checking the server's certificate.
  f.https_getir = [&](const std::string&) {
    platform::https_secenekleri s;
    s.ca_dosyasi = sertifikalar.ca_dosyasi();
    return platform::https_getir(sunucu.adres("/api/version.json"), s);
  };
  tek_kontrol(f);
  EXPECT_EQ(d.kayit, (olaylar{"sor", std::string("ac ") + INDIRME_ADRESI, "cik 0"}));
  ASSERT_EQ(d.sorular.size(), 1u);
  EXPECT_EQ(d.sorular[0].second, beklenen_mesaj("2.0"));
}

}  // namespace
}  // namespace app

#include "adres/adres.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace {

TEST(adres, ascii_kucuk_harfe_cevirme_diger_baytlara_dokunmaz) {
  EXPECT_EQ(adres::ascii_kucuk_harfle("HTTP://Örnek.TEST/İ"), "http://Örnek.test/İ");
  EXPECT_EQ(adres::ascii_kucuk_harfle(std::string("A\0Z", 3)), std::string("a\0z", 3));
}

TEST(adres, adresin_sunucu_adi_bulunur) {
  const std::pair<const char*, const char*> durumlar[] = {
      {"https://consent.google.com/ml?x=1", "consent.google.com"},
      {"https://user:pw@Consent.Google.de:443/", "Consent.Google.de"},
      {"https://a@b@evil.test/", "evil.test"},  // the last "@" ends the user info
      {"https://host?q=a@b", "host"},           // an "@" after the host is no user info
      {"https://host#x@y", "host"},
      {"http://[::1]:8080/", "[::1]"},
      {"http://[::1/", ""},  // an unclosed literal names nothing
      {"https:///yol", ""},
      {"consent.google.com/yol", ""},  // not absolute
      {"", ""},
  };
  for (const auto& [adres, sunucu] : durumlar) EXPECT_EQ(adres::sunucu_adi(adres), sunucu) << adres;
}

// The two rules side by side, over the table of cases that the page's copy
// of the map-link rule is held to as well (sayfa/test/metin_test.js): where
// the rules differ is what each is for.
TEST(adres, harita_linki_ve_indirme_adresi_kurallari_amaclarina_gore_ayrisir) {
  std::ifstream dosya(DORVEK_TESTDATA "/harita_linkleri.json");
  ASSERT_TRUE(dosya) << "testdata/harita_linkleri.json";
  const nlohmann::json durumlar = nlohmann::json::parse(dosya);
  ASSERT_GT(durumlar.size(), 20u);
  for (const nlohmann::json& d : durumlar) {
    const std::string adres = d.at("adres");
    EXPECT_EQ(adres::harita_linki_mi(adres), d.at("harita_linki").get<bool>()) << adres;
    EXPECT_EQ(adres::indirme_adresi_olabilir_mi(adres), d.at("indirme_adresi").get<bool>()) << adres;
  }
}

TEST(adres, google_sunucusu_bilinen_on_eklerle_ve_iki_harfli_ulke_koduyla_taninir) {
  const std::pair<const char*, bool> durumlar[] = {
      {"google.com", true},        {"WWW.Google.COM.TR", true},   {"maps.google.de", true},
      {"ipv4.google.co.uk", true}, {"ipv6.google.com", true},     {"consent.google.com", false},
      {"mail.google.com", false},  {"www.www.google.com", false}, {"google.com.tr.", false},
      {"google.info", false},      {"google.com:443", false},     {"", false},
  };
  for (const auto& [sunucu, google] : durumlar)
    EXPECT_EQ(adres::google_sunucusu_mu(sunucu), google) << sunucu;
}

}  // namespace

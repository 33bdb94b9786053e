#include "adres/adres.hpp"

#include <gtest/gtest.h>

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

// The two rules side by side: where they differ is what each is for.
TEST(adres, sayfa_linki_ve_indirme_adresi_kurallari_amaclarina_gore_ayrisir) {
  struct durum {
    const char* adres;
    bool sayfa_linki, indirme;
  };
  const durum durumlar[] = {
      {"https://maps.test/p?a=1&b=\"2\"", true, true},
      {"https://dorvek.test/indir", true, true},
      {"HTTP://DORVEK.TEST/", true, true},
      {"http://[::1]:8080/", true, true},
      {"http://[]/", true, false},
      {"https://", true, false},
      {"https://:443/", true, false},
      {"https://user@/", true, false},
      {"https://dorvek.test/bir boşluk", true, false},
      {"https://dorvek.test/\t", true, false},
      {"https://dorvek.test/ü", true, false},
      {"javascript:alert(1)", false, false},
      {"JAVASCRIPT://dorvek.test/", false, false},
      {"file:///etc/passwd", false, false},
      {"data:text/html,x", false, false},
      {"ftp://dorvek.test/", false, false},
      {" https://dorvek.test/", false, false},
      {"http:/dorvek.test/", false, false},
      {"", false, false},
  };
  for (const durum& d : durumlar) {
    EXPECT_EQ(adres::sayfa_linki_olabilir_mi(d.adres), d.sayfa_linki) << d.adres;
    EXPECT_EQ(adres::indirme_adresi_olabilir_mi(d.adres), d.indirme) << d.adres;
  }
}

}  // namespace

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
TEST(adres, harita_linki_ve_indirme_adresi_kurallari_amaclarina_gore_ayrisir) {
  struct durum {
    const char* adres;
    bool harita, indirme;
  };
  const durum durumlar[] = {
      {"https://www.google.com/maps/place/Kebap%C3%A7%C4%B1/@41.0,29.0,17z?hl=tr", true, true},
      {"https://google.com/maps", true, true},
      {"https://maps.google.com.tr/?q=1", true, true},
      {"https://www.google.co.uk/maps#x", true, true},
      {"https://google.de", true, true},
      {"HTTPS://WWW.GOOGLE.COM.TR/maps", true, true},
      {"https://www.google.com\\@evil.test/", true, true},  // the browser's host is www.google.com
      // Not a Google host, or not only one.
      {"http://www.google.com/maps", false, true},
      {"https://127.0.0.1:5000/programi_kapat", false, true},
      {"https://localhost:5000/programi_kapat", false, true},
      {"https://maps.test/p", false, true},
      {"https://www.google.com.evil.test/", false, true},
      {"https://www.google.com@evil.test/", false, true},
      {"https://evil.test/@www.google.com", false, true},
      {"https://www.google.com:5000/", false, true},
      {"https://evilgoogle.com/", false, true},
      {"https://mail.google.com/", false, true},
      {"https://www.maps.google.com/", false, true},
      {"https://google.com.", false, true},
      {"https://google.c0m.tr/", false, true},
      {"https://google.com.tur/", false, true},
      {"https://google.org.tr/", false, true},
      {"https://google.co.u/", false, true},
      {"https://dorvek.test/indir", false, true},
      {"http://[::1]:8080/", false, true},
      {"http://[]/", false, false},
      {"https://", false, false},
      {"https://user@/", false, false},
      {"https://www.google.com/bir boşluk", true, false},
      {"https://www.google.com/\t", true, false},
      {"https://www.google.com/ü", true, false},
      {"javascript:alert(1)", false, false},
      {"javascript://www.google.com/%0aalert(1)", false, false},
      {"file:///etc/passwd", false, false},
      {"data:text/html,x", false, false},
      {" https://www.google.com/", false, false},
      {"https:/www.google.com/", false, false},
      {"", false, false},
  };
  for (const durum& d : durumlar) {
    EXPECT_EQ(adres::harita_linki_mi(d.adres), d.harita) << d.adres;
    EXPECT_EQ(adres::indirme_adresi_olabilir_mi(d.adres), d.indirme) << d.adres;
  }
}

}  // namespace

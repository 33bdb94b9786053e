#include "urun_zeka/urun_zeka.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "urun_zeka/urun_zeka_ic.hpp"

namespace urun_zeka {
namespace {

constexpr std::string_view GENEL = "genel_oneriler";

// Which table `liste` is: a category code, GENEL, or "?" for a list that
// belongs to no table (a copy, say).
std::string_view hangi_liste(const std::vector<urun_onerisi>& liste) {
  if (&liste == &ic::genel_oneriler) return GENEL;
  for (const auto& [kod, oneriler] : ic::katalog) {
    if (&liste == &oneriler) return kod;
  }
  return "?";
}

std::string_view siniflandir(std::string_view metin) { return hangi_liste(urun_oner(metin)); }

struct vaka {
  std::string_view girdi;
  std::string_view beklenen;
};

void vakalari_dene(const std::vector<vaka>& vakalar) {
  for (const vaka& v : vakalar) {
    EXPECT_EQ(siniflandir(v.girdi), v.beklenen) << "girdi: \"" << v.girdi << "\"";
  }
}

// Writes a keyword in capitals, as a rep with caps lock on would: a-z and
// the Turkish letters to their capitals, "ı" to "I", and "i" to `i_harfi`
// ("İ" in Turkish capitals, "I" on a keyboard without İ).
std::string buyuk_harfle(std::string_view kelime, std::string_view i_harfi) {
  static constexpr std::pair<std::string_view, std::string_view> TURKCE[] = {
      {"ç", "Ç"}, {"ğ", "Ğ"}, {"ı", "I"}, {"ö", "Ö"}, {"ş", "Ş"}, {"ü", "Ü"}};
  std::string sonuc;
  std::size_t i = 0;
  while (i < kelime.size()) {
    const char c = kelime[i];
    if (c == 'i') {
      sonuc += i_harfi;
      ++i;
      continue;
    }
    if ('a' <= c && c <= 'z') {
      sonuc += static_cast<char>(c - 'a' + 'A');
      ++i;
      continue;
    }
    bool bulundu = false;
    for (const auto& [kucuk, buyuk] : TURKCE) {
      if (kelime.substr(i).starts_with(kucuk)) {
        sonuc += buyuk;
        i += kucuk.size();
        bulundu = true;
        break;
      }
    }
    if (!bulundu) sonuc += kelime[i++];
  }
  return sonuc;
}

std::size_t kelime_sayisi() {
  std::size_t toplam = 0;
  for (const auto& satir : ic::kelime_haritasi) toplam += satir.second.size();
  return toplam;
}

// What the catalogue holds reaches the rep as cards: every category offers
// something, each card says what and why, and none comes twice. Which row
// a keyword reaches, and so that every keyword and category is in use, the
// tests below hold.
TEST(urun_zeka_tablolari, her_kategori_bir_sey_onerir_ve_kart_iki_kez_gelmez) {
  std::vector<std::pair<std::string_view, const std::vector<urun_onerisi>*>> listeler = {
      {GENEL, &ic::genel_oneriler}};
  for (const auto& [kod, oneriler] : ic::katalog) listeler.emplace_back(kod, &oneriler);
  for (const auto& [kod, oneriler] : listeler) {
    SCOPED_TRACE(kod);
    EXPECT_FALSE(oneriler->empty());
    std::set<std::string> urunler;
    for (const urun_onerisi& o : *oneriler) {
      EXPECT_FALSE(o.urun.empty());
      EXPECT_FALSE(o.ozellik.empty()) << o.urun;
      EXPECT_TRUE(urunler.insert(o.urun).second) << "iki kez: " << o.urun;
    }
  }
}

// urun_oner looks every row code up in the catalogue and relies on finding
// it; each category has exactly one row.
TEST(urun_zeka_tablolari, her_satir_kodu_katalogda_ve_tek) {
  std::set<std::string_view> kodlar;
  for (const auto& [kod, kelimeler] : ic::kelime_haritasi) {
    EXPECT_EQ(ic::katalog.count(kod), 1u) << kod;
    EXPECT_TRUE(kodlar.insert(kod).second) << "iki satir: " << kod;
  }
  EXPECT_EQ(kodlar.size(), ic::katalog.size());
}

// The lower-casing table is only complete for keywords made of these
// characters; a capital, a digit or a stray space in a keyword would make
// it unreachable or change what it matches.
TEST(urun_zeka_tablolari, anahtar_kelime_harfleri) {
  const std::vector<std::string_view> TURKCE = {"ç", "ğ", "ı", "ö", "ş", "ü"};
  std::map<std::string_view, int> satir_sayisi;
  for (const auto& [kod, kelimeler] : ic::kelime_haritasi) {
    for (std::string_view kelime : kelimeler) {
      ++satir_sayisi[kelime];
      EXPECT_FALSE(kelime.empty());
      EXPECT_NE(kelime.front(), ' ') << kelime;
      EXPECT_NE(kelime.back(), ' ') << kelime;
      EXPECT_EQ(kelime.find("  "), std::string_view::npos) << kelime;
      std::string_view kalan = kelime;
      while (!kalan.empty()) {
        const char c = kalan.front();
        if (c == ' ' || ('a' <= c && c <= 'z')) {
          kalan.remove_prefix(1);
          continue;
        }
        std::size_t uzunluk = 0;
        for (std::string_view harf : TURKCE) {
          if (kalan.starts_with(harf)) uzunluk = harf.size();
        }
        ASSERT_NE(uzunluk, 0u) << "yabanci karakter: " << kelime;
        kalan.remove_prefix(uzunluk);
      }
    }
  }
  std::set<std::string_view> iki_satirda;
  for (const auto& [kelime, sayi] : satir_sayisi) {
    if (sayi > 1) iki_satirda.insert(kelime);
  }
  EXPECT_EQ(iki_satirda, (std::set<std::string_view>{"aksesuar", "boya"}));
}

TEST(urun_zeka_siniflandirma, donen_listeler) {
  const std::vector<urun_onerisi>& kebap = urun_oner("kebap");
  const std::vector<std::pair<std::string, std::string>> GIDA_SERVIS = {
      {"Islak Mendil", "Logolu & Alkollü"}, {"Amerikan Servis", "Kraft Kağıt Baskılı"},
      {"Garson Önlüğü", "Leke Tutmaz"},     {"Paket Servis Çantası", "Isı Yalıtımlı"},
      {"Menü Kabı", "Deri/Ahşap Kapak"},
  };
  ASSERT_EQ(kebap.size(), GIDA_SERVIS.size());
  for (std::size_t i = 0; i < kebap.size(); ++i) {
    EXPECT_EQ(kebap[i].urun, GIDA_SERVIS[i].first);
    EXPECT_EQ(kebap[i].ozellik, GIDA_SERVIS[i].second);
  }

  const std::vector<urun_onerisi>& genel = urun_oner("noter");
  const std::vector<std::pair<std::string, std::string>> GENEL_LISTE = {
      {"Kartvizit", "Genel İletişim"},       {"Promosyon Kalem", "Logolu Dağıtım"},
      {"Dükkan Tabelası", "Işıklı/Işıksız"}, {"Islak Mendil", "Genel Temizlik"},
      {"Çay/Kahve Seti", "Ofis İkramı"},
  };
  ASSERT_EQ(genel.size(), GENEL_LISTE.size());
  for (std::size_t i = 0; i < genel.size(); ++i) {
    EXPECT_EQ(genel[i].urun, GENEL_LISTE[i].first);
    EXPECT_EQ(genel[i].ozellik, GENEL_LISTE[i].second);
  }

  // The same constant list every time: no call changes what a later one gets.
  EXPECT_EQ(&urun_oner("kebap"), &kebap);
  EXPECT_EQ(&urun_oner("kebap"), &urun_oner("KEBAPÇI"));
  EXPECT_EQ(&urun_oner(""), &genel);
}

TEST(urun_zeka_siniflandirma, bosluk_noktalama_ve_normallestirme_yok) {
  vakalari_dene({
      {"", GENEL},
      {"   ", GENEL},
      {"  kebap  ", "GIDA_SERVIS"},
      {"yedek parça", "OTO_SANAYI"},
      {"yedek  parça", GENEL},
      {"yedek-parça", GENEL},
      {"yedek\u00A0parça", GENEL},
      {"rent a car", "OTO_SANAYI"},
      {"Rent A Car", "OTO_SANAYI"},
      {"RENT A CAR", "OTO_SANAYI"},
      {"rent-a-car", GENEL},
      {"fizik tedavi", "SAGLIK"},
      {"fizik-tedavi", GENEL},
      {"fiziktedavi", GENEL},
      {"teknik-servis", "OTO_SANAYI"},
      {"k e b a p", GENEL},
      {"Café", GENEL},
      {"c\u0327ay", GENEL},     // decomposed "çay"
      {"kuafo\u0308r", GENEL},  // decomposed "kuaför"
  });
}

TEST(urun_zeka_siniflandirma, buyuk_harf_ve_turkce_i) {
  vakalari_dene({
      {"KEBAP", "GIDA_SERVIS"},
      {"ECZANE", "SAGLIK"},
      {"KUAFÖR", "GUZELLIK_BAKIM"},
      {"OTEL", "KONAKLAMA"},
      {"AŞEVİ", "GIDA_SERVIS"},
      {"İNŞAAT", GENEL},
      {"İnşaat", GENEL},
      {"INŞAAT", "INSAAT_YAPI"},
      {"PİDE", GENEL},
      {"SİMİT", GENEL},
      {"KLİNİK", GENEL},
      {"PIDE", "GIDA_SERVIS"},
      {"SIMIT", "CAFE_PASTANE"},
      {"KLINIK", "SAGLIK"},
      {"IZGARA", GENEL},
      {"Izgara", GENEL},
      {"BALIK", GENEL},
      {"FIRIN", GENEL},
      {"TATLICI", GENEL},
      {"ızgara", "GIDA_SERVIS"},
      {"Balık", "GIDA_SERVIS"},
      {"Fırın", "CAFE_PASTANE"},
      {"Tatlıcı", "CAFE_PASTANE"},
      {"KIRTASİYE", GENEL},
      {"KIRTASIYE", GENEL},
      {"Kırtasiye", "EGITIM_KIRTASIYE"},
      {"Diş Hekimi", "SAGLIK"},
      {"DIŞ HEKIMI", "SAGLIK"},
      {"DİŞ HEKİMİ", GENEL},
      {"İç Giyim", "TEKSTIL_GIYIM"},
      {"İÇ GİYİM", GENEL},
      {"Çiçekçi", "GENEL_MAGAZA"},
      {"ÇIÇEKÇI", "GENEL_MAGAZA"},
      {"ÇİÇEKÇİ", GENEL},
      {"EGITIM", GENEL},
      {"ĞÖŞÜ", GENEL},
      {"\u212AEBAP", "GIDA_SERVIS"},  // KELVIN SIGN for the K
  });
}

// Every keyword alone, in capitals: "İ" lowers to "i" + U+0307, which
// breaks every keyword at an inner "i", and "I" lowers to "i", which no
// keyword with "ı" accepts.
TEST(urun_zeka_siniflandirma, buyuk_harfle_yazilan_anahtar_kelimeler) {
  int turkce_bulunan = 0, noktasiz_bulunan = 0;
  for (const auto& [kod, kelimeler] : ic::kelime_haritasi) {
    for (std::string_view kelime : kelimeler) {
      if (siniflandir(buyuk_harfle(kelime, "İ")) != GENEL) ++turkce_bulunan;
      const bool noktasiz_bulundu = siniflandir(buyuk_harfle(kelime, "I")) != GENEL;
      if (noktasiz_bulundu) ++noktasiz_bulunan;
      EXPECT_EQ(noktasiz_bulundu, kelime.find("ı") == std::string_view::npos) << kelime;
    }
  }
  const int toplam = static_cast<int>(kelime_sayisi());
  EXPECT_EQ(turkce_bulunan, 101);
  EXPECT_EQ(toplam - turkce_bulunan, 73);
  EXPECT_EQ(noktasiz_bulunan, 155);
  EXPECT_EQ(toplam - noktasiz_bulunan, 19);
}

TEST(urun_zeka_siniflandirma, satir_sirasi_karar_verir) {
  // Each keyword alone gives its own row's category, except these four,
  // which an earlier row claims.
  const std::map<std::string_view, std::string_view> BASKA_SATIR = {
      {"boya", "OTO_SANAYI"},
      {"aksesuar", "OTO_SANAYI"},
      {"fotokopi", "OTO_SANAYI"},
      {"teknik servis", "OTO_SANAYI"},
  };
  for (const auto& [kod, kelimeler] : ic::kelime_haritasi) {
    for (std::string_view kelime : kelimeler) {
      const auto baska = BASKA_SATIR.find(kelime);
      EXPECT_EQ(siniflandir(kelime), baska == BASKA_SATIR.end() ? kod : baska->second) << kelime;
    }
  }

  vakalari_dene({
      {"boyacı", "OTO_SANAYI"},
      {"Boya Badana", "OTO_SANAYI"},
      {"telefon aksesuar", "OTO_SANAYI"},
      {"kuaför ve kafe", "CAFE_PASTANE"},
      {"kafe ve kuaför", "CAFE_PASTANE"},
      {"oto kuaför", "OTO_SANAYI"},
      {"otel restoran", "GIDA_SERVIS"},
      {"eczane kafe", "CAFE_PASTANE"},
  });
}

TEST(urun_zeka_siniflandirma, uzun_kelimelerin_icindeki_anahtar_kelime) {
  vakalari_dene({
      {"kebapçı", "GIDA_SERVIS"},
      {"eczanesi", "SAGLIK"},
      {"gözlükçü", "SAGLIK"},
      {"kırtasiyeci", "EGITIM_KIRTASIYE"},
      {"bilgisayarcı", "EMLAK_OFIS"},
      {"fotoğrafçı", "OTO_SANAYI"},
      {"otopark", "OTO_SANAYI"},
      {"motosiklet", "OTO_SANAYI"},
      {"baro", "CAFE_PASTANE"},
      {"barber shop", "CAFE_PASTANE"},
      {"cami", "INSAAT_YAPI"},
      {"camcı", "INSAAT_YAPI"},
      {"kampanya", "KONAKLAMA"},
      {"apartman yönetimi", "KONAKLAMA"},
      {"yurtiçi kargo", "KONAKLAMA"},
      {"takım elbise", "TEKSTIL_GIYIM"},
      {"pastacı", GENEL},
      {"spor salonu", GENEL},
      {"noter", GENEL},
      {"banka", GENEL},
      {"belediye", GENEL},
  });
}

TEST(urun_zeka_kucuk_harf, yalnizca_tablodaki_harfler_degisir) {
  const std::pair<std::string_view, std::string_view> VAKALAR[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"},
      {"ÇĞÖŞÜ", "çğöşü"},
      {"İ", "i\xCC\x87"},
      {"\u212A", "k"},
      {"çğıöşü iı", "çğıöşü iı"},
      {"ÉÄΣЖ 5@[`", "ÉÄΣЖ 5@[`"},  // other capitals, digits, ASCII neighbours of A-Z
  };
  for (const auto& [girdi, beklenen] : VAKALAR) {
    EXPECT_EQ(ic::kucuk_harfe_cevir(girdi), beklenen) << girdi;
  }
}

TEST(urun_zeka_kucuk_harf, bozuk_utf8_oldugu_gibi_gecer) {
  const std::pair<std::string_view, std::string_view> VAKALAR[] = {
      {"\xFF", "\xFF"},
      {"K\xC4", "k\xC4"},                 // lead byte of İ cut off at the end
      {"\xC4K", "\xC4k"},                 // lead byte without its continuation
      {"\xB0K", "\xB0k"},                 // continuation byte of İ on its own
      {"\xE2\x84K", "\xE2\x84k"},         // KELVIN SIGN cut short
      {"\xC1\x81", "\xC1\x81"},           // overlong "A"
      {"\xE2\xC4\xB0", "\xE2i\xCC\x87"},  // broken sequence, then a whole İ
  };
  for (const auto& [girdi, beklenen] : VAKALAR) {
    EXPECT_EQ(ic::kucuk_harfe_cevir(girdi), beklenen);
  }
  vakalari_dene({
      {"\xFFKEBAP\xC4", "GIDA_SERVIS"},
      {"keb\xFF"
       "ap",
       GENEL},
  });
}

}  // namespace
}  // namespace urun_zeka

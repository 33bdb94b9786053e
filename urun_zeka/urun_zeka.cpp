// The recommender: the catalogue, the general list and the keyword map as
// constant tables, and the classification that picks one of their lists.
//
// Outside tools build the recommender from this file and urun_zeka.hpp
// alone, so it uses nothing but the standard library.

#include "urun_zeka/urun_zeka.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The Turkish texts below are UTF-8 literals and leave the module as they
// are; a compiler that reads the source or writes narrow literals in any
// other encoding would show mangled texts and find no Turkish keyword.
static_assert(std::string_view("çğıöşüİ") == "\xC3\xA7\xC4\x9F\xC4\xB1\xC3\xB6\xC5\x9F\xC3\xBC\xC4\xB0",
              "narrow string literals must be UTF-8 (e.g. /utf-8 on MSVC)");

namespace urun_zeka::ic {

// The tables are defined with external linkage (hence `extern` on a
// definition) so that the test can reach them through urun_zeka_ic.hpp,
// which repeats these types; this file cannot include it and still stand
// alone.
using kategori_kodu = std::string_view;
using kelime_satiri = std::pair<kategori_kodu, std::vector<std::string_view>>;

// Only looked up by code, so the order of the categories here means
// nothing; the order inside each list is the order on the page. The same
// product stands in several lists with a feature of its own.
extern const std::map<kategori_kodu, std::vector<urun_onerisi>> katalog = {
    {"GIDA_SERVIS",
     {
         {"Islak Mendil", "Logolu & Alkollü"},
         {"Amerikan Servis", "Kraft Kağıt Baskılı"},
         {"Garson Önlüğü", "Leke Tutmaz"},
         {"Paket Servis Çantası", "Isı Yalıtımlı"},
         {"Menü Kabı", "Deri/Ahşap Kapak"},
     }},
    {"CAFE_PASTANE",
     {
         {"Karton Bardak", "Double Wall (El Yakmaz)"},
         {"Stick Şeker", "Logolu Dolum"},
         {"Pasta Kutusu", "Pencereli Tasarım"},
         {"Barista Önlüğü", "Kanvas Kumaş"},
     }},
    {"KONAKLAMA",
     {
         {"Buklet Seti", "Şampuan, Sabun, Duş Jeli"},
         {"Tek Kullanımlık Terlik", "Havlu Kumaş"},
         {"Oda Kokusu", "5L Bidon (Ekonomik)"},
         {"Kibrit & Dikiş Seti", "Acil Durum İçin"},
     }},
    {"SAGLIK",
     {
         {"Baskılı Poşet", "Eczane Boy"},
         {"Promosyon İlaç Kutusu", "Haftalık Düzenleyici"},
         {"Nöbet Panosu", "Kumandalı LED"},
         {"Masa Takvimi", "Sağlık Temalı"},
     }},
    {"OTO_SANAYI",
     {
         {"Kağıt Paspas", "Kraft Baskılı"},
         {"Oto Kokusu", "Aynaya Asmalı"},
         {"Ruhsat Kabı", "PVC Logolu"},
         {"Yağ Değişim Kartı", "İpli Etiket"},
         {"Lastik Parlatıcı", "20 KG Bidon"},
     }},
    {"INSAAT_YAPI",
     {
         {"İş Eldiveni", "Nitril Kaplama"},
         {"Promosyon Metre", "3m/5m Logolu"},
         {"İş Yeleği", "Reflektörlü Baskılı"},
         {"Baret", "Logo Baskılı"},
     }},
    {"GUZELLIK_BAKIM",
     {
         {"Tek Kullanımlık Havlu", "Selüloz Yapı"},
         {"Ağda Bezi", "Top Rulo"},
         {"Randevu Kartı", "Özel Tasarım"},
         {"Kolonya", "Limon/Tütün 5L"},
     }},
    {"TEKSTIL_GIYIM",
     {
         {"Karton Çanta", "Lüks İpli"},
         {"Etiket/Kart", "Sallantı Kartı"},
         {"Pelur Kağıdı", "Paketleme İçin"},
         {"Elbise Kılıfı", "Gamze Kumaş"},
     }},
    {"EGITIM_KIRTASIYE",
     {
         {"Promosyon Kalem", "Tükenmez/Kurşun"},
         {"Bloknot", "Spiralli A5"},
         {"Öğrenci Dosyası", "Çıtçıtlı Zarf"},
         {"Sırt Çantası", "Baskılı Promosyon"},
     }},
    {"EMLAK_OFIS",
     {
         {"Branda Afiş", "Satılık/Kiralık"},
         {"Kartvizit", "Kabartma Laklı"},
         {"Anahtarlık", "Ev/Araba Şeklinde"},
         {"Masa İsimliği", "Kristal/Ahşap"},
     }},
    {"GENEL_MAGAZA",
     {
         {"Plastik Poşet", "Mağaza Boy"},
         {"Yazar Kasa Rulosu", "Termal Kağıt"},
         {"Etiket Tabancası", "Fiyatlandırma"},
         {"Promosyon Balon", "Açılış/Kampanya"},
     }},
};

// Offered when the sector text holds no keyword at all.
extern const std::vector<urun_onerisi> genel_oneriler = {
    {"Kartvizit", "Genel İletişim"},       {"Promosyon Kalem", "Logolu Dağıtım"},
    {"Dükkan Tabelası", "Işıklı/Işıksız"}, {"Islak Mendil", "Genel Temizlik"},
    {"Çay/Kahve Seti", "Ofis İkramı"},
};

// Tried row by row, and within a row keyword by keyword; the first keyword
// found anywhere in the text decides. So only the order of the rows matters:
// "boya" and "aksesuar" stand in two rows and always go to the earlier one,
// and a short keyword such as "oto" or "bar" also claims every longer word
// that holds it ("fotokopi", "barber"). Keywords are lower case, NFC.
extern const std::vector<kelime_satiri> kelime_haritasi = {
    {"GIDA_SERVIS", {"restoran", "lokanta",  "kebap",   "döner", "pide",    "köfte",   "burger",   "pizza",
                     "lahmacun", "ocakbaşı", "ızgara",  "büfe",  "tantuni", "kokoreç", "çiğköfte", "yemek",
                     "aşevi",    "catering", "tabldot", "steak", "sushi",   "balık",   "tavuk",    "dürüm"}},
    {"CAFE_PASTANE",
     {"cafe", "kafe", "kahve", "pastane", "fırın", "börek", "baklava", "tatlı", "dondurma", "simit", "çay",
      "nargile", "bistro", "pub", "bar", "cikolata", "kurabiye"}},
    {"OTO_SANAYI",
     {"oto", "tamir", "servis", "yıkama", "lastik", "kaporta", "boya", "mekanik", "yedek parça", "aksesuar",
      "tuning", "ekspertiz", "galeri", "rent a car", "kiralama", "motor", "yağ", "akü"}},
    {"SAGLIK",
     {"eczane", "diş", "klinik", "hastane", "sağlık", "medikal", "optik", "gözlük", "lens", "veteriner",
      "psikolog", "diyetisyen", "fizik tedavi", "laboratuvar"}},
    {"INSAAT_YAPI",
     {"inşaat", "yapı", "tesisat", "elektrik", "boya", "nalbur", "hırdavat", "mimarlık", "mühendislik",
      "mermer", "cam", "pimapen", "dekorasyon", "mobilya", "marangoz", "parke", "seramik", "çatı"}},
    {"GUZELLIK_BAKIM",
     {"berber", "kuaför", "güzellik", "bakım", "estetik", "saç", "tırnak", "makyaj", "epilasyon", "spa",
      "masaj", "hamam", "solaryum", "dövme", "tattoo"}},
    {"KONAKLAMA",
     {"otel", "hotel", "pansiyon", "apart", "motel", "konaklama", "resort", "bungalov", "kamp", "yurt",
      "misafirhane"}},
    {"TEKSTIL_GIYIM",
     {"giyim", "tekstil", "butik", "moda", "terzi", "kuru temizleme", "çamaşır", "ayakkabı", "çanta",
      "aksesuar", "kuyumcu", "takı", "gelinlik", "bebe", "iç giyim"}},
    {"EGITIM_KIRTASIYE",
     {"kırtasiye", "okul", "kolej", "kurs", "eğitim", "dershane", "kitap", "fotokopi", "ozalit", "kreş",
      "anaokulu", "sürücü kursu"}},
    {"EMLAK_OFIS",
     {"emlak", "gayrimenkul", "avukat", "hukuk", "muhasebe", "sigorta", "danışmanlık", "reklam", "ajans",
      "yazılım", "bilgisayar", "teknik servis", "telekom", "turizm", "organizasyon"}},
    {"GENEL_MAGAZA",
     {"market", "bakkal", "süpermarket", "tekel", "kuruyemiş", "baharat", "aktar", "manav", "kasap",
      "şarküteri", "çiçek", "petshop", "hediyelik", "züccaciye", "oyuncak"}},
};

namespace {

// A capital outside ASCII and its lower-case form, both in UTF-8.
struct harf_eslemesi {
  std::string_view buyuk;
  std::string_view kucuk;
};

// Of all characters, only A-Z (lowered on their own below) and these lower
// to characters a keyword can hold; everything else lowers to characters no
// keyword holds. So leaving every other character as it is classifies each
// text exactly as the full Unicode default lower-casing would, with no
// locale in play.
constexpr harf_eslemesi KUCUK_HARF_TABLOSU[] = {
    {"Ç", "ç"},
    {"Ğ", "ğ"},
    {"Ö", "ö"},
    {"Ş", "ş"},
    {"Ü", "ü"},
    // The default mapping, not the Turkish one: the dot stays behind as
    // U+0307 COMBINING DOT ABOVE, so "İNŞAAT" does not find "inşaat" while
    // "AŞEVİ" still finds "aşevi", the dot falling after the match.
    {"İ", "i\u0307"},
    {"\u212A", "k"},  // KELVIN SIGN
};

// The entry whose capital `metin` starts with, or null.
const harf_eslemesi* bastaki_buyuk_harf(std::string_view metin) {
  for (const harf_eslemesi& harf : KUCUK_HARF_TABLOSU) {
    if (metin.starts_with(harf.buyuk)) return &harf;
  }
  return nullptr;
}

}  // namespace

// Works on bytes, not decoded characters: each capital in the table starts
// with a UTF-8 lead byte, which never stands inside another character's
// encoding, so a match at any position is that capital, in valid text and
// broken text alike. A byte that starts no capital is copied as it is, which
// leaves every other character, and every stray or truncated byte, intact.
std::string kucuk_harfe_cevir(std::string_view metin) {
  std::string sonuc;
  sonuc.reserve(metin.size());
  std::size_t i = 0;
  while (i < metin.size()) {
    const char c = metin[i];
    if ('A' <= c && c <= 'Z') {
      sonuc += static_cast<char>(c - 'A' + 'a');
      ++i;
    } else if (const harf_eslemesi* harf = bastaki_buyuk_harf(metin.substr(i))) {
      sonuc += harf->kucuk;
      i += harf->buyuk.size();
    } else {
      sonuc += c;
      ++i;
    }
  }
  return sonuc;
}

}  // namespace urun_zeka::ic

namespace urun_zeka {

// A byte-wise substring search for a keyword's UTF-8 gives the same answer
// as a search by characters, since UTF-8 never matches a character's bytes
// inside another character. No trimming, space collapsing or normalisation:
// "yedek  parça" and a decomposed "çay" find nothing, by design.
const std::vector<urun_onerisi>& urun_oner(std::string_view sektor_kelimesi) {
  const std::string metin = ic::kucuk_harfe_cevir(sektor_kelimesi);
  for (const auto& [kod, anahtar_kelimeler] : ic::kelime_haritasi) {
    for (std::string_view kelime : anahtar_kelimeler) {
      // Every row code is a key of the catalogue, so at() never throws.
      if (metin.find(kelime) != std::string::npos) return ic::katalog.at(kod);
    }
  }
  return ic::genel_oneriler;
}

}  // namespace urun_zeka

#include "tarayici/iz.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "platform/gecici_klasor.hpp"

namespace tarayici::ic {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> satirlar(const fs::path& dosya) {
  std::ifstream f(dosya, std::ios::binary);
  std::vector<std::string> s;
  for (std::string satir; std::getline(f, satir);) s.push_back(satir);
  return s;
}

// A folder of its own, removed at the end.
struct klasor {
  fs::path yol = platform::gecici_klasor_olustur("iz_test.");
  ~klasor() {
    std::error_code ec;
    fs::remove_all(yol, ec);
  }
};

TEST(iz, her_ileti_zamaniyla_yonuyle_ve_oldugu_gibi_bir_satirdir) {
  klasor k;
  const fs::path dosya = k.yol / "Şükrü'nün izi.txt";  // a Turkish name, as a rep's folder has
  {
    iz i(dosya, "Arama: Kadıköy kuaför");
    i.gonderildi(R"({"id":1,"method":"Page.navigate","params":{"url":"https://x/"}})");
    i.alindi(R"({"id":1,"result":{"value":"Kuaför Ali · 4,8 ★"}})");
  }
  {
    iz ikinci(dosya, "Arama: ikinci");  // a later search adds to the file
    ikinci.alindi("{}");
  }
  const std::vector<std::string> s = satirlar(dosya);
  ASSERT_EQ(s.size(), 5u);
  const std::regex bicim(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \+\d+\.\d{3}s #(\d+) ([#<>]) (.*))");
  std::smatch m[5];
  for (size_t i = 0; i < s.size(); ++i) ASSERT_TRUE(std::regex_match(s[i], m[i], bicim)) << s[i];
  EXPECT_EQ(m[0][2], "#");
  EXPECT_EQ(m[0][3], "Arama: Kadıköy kuaför");
  EXPECT_EQ(m[1][2], ">");
  EXPECT_EQ(m[1][3], R"({"id":1,"method":"Page.navigate","params":{"url":"https://x/"}})");
  EXPECT_EQ(m[2][2], "<");
  EXPECT_EQ(m[2][3], R"({"id":1,"result":{"value":"Kuaför Ali · 4,8 ★"}})");
  EXPECT_EQ(m[0][1], m[2][1]);
  EXPECT_NE(m[3][1], m[0][1]);  // each trace its own number
  EXPECT_EQ(m[3][3], "Arama: ikinci");
}

TEST(iz, uzun_ileti_karakter_sinirinda_kisalir_dosya_sinirda_durur) {
  // Cut at a whole character, with what was left out.
  EXPECT_EQ(iz_icin_kisalt("abc", 3), "abc");
  EXPECT_EQ(iz_icin_kisalt("aŞb", 2), "a …(3 bayt kısaltıldı)");  // Ş is two bytes
  EXPECT_EQ(iz_icin_kisalt("abcd", 2), "ab …(2 bayt kısaltıldı)");

  klasor k;
  const fs::path uzun = k.yol / "uzun.txt";
  {
    iz i(uzun, "uzun");
    i.alindi(std::string(IZ_ILETI_SINIRI * 2, 'x'));
  }
  std::vector<std::string> s = satirlar(uzun);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_LT(s[1].size(), IZ_ILETI_SINIRI + 100);
  EXPECT_NE(s[1].find(std::string(IZ_ILETI_SINIRI, 'x') + " …(" + std::to_string(IZ_ILETI_SINIRI) +
                      " bayt kısaltıldı)"),
            std::string::npos);

  // Lines go in until the next would pass the bound; then one last line
  // says so, and nothing more comes.
  const fs::path dolu = k.yol / "dolu.txt";
  {
    iz i(dolu, "sınır", 4096);
    for (int n = 0; n < 100; ++n) i.alindi(std::string(100, 'y'));
  }
  s = satirlar(dolu);
  ASSERT_GT(s.size(), 10u);
  EXPECT_LT(s.size(), 40u);
  EXPECT_NE(s[s.size() - 2].find(std::string(100, 'y')), std::string::npos);
  EXPECT_NE(s.back().find("İz dosyası sınırına ulaştı"), std::string::npos) << s.back();
  EXPECT_LE(fs::file_size(dolu), 4096u + 200);
}

TEST(iz, acilamayan_dosya_hicbir_sey_yazmaz_ve_hata_vermez) {
  klasor k;
  iz i(k.yol / "yok" / "iz.txt", "klasörü yok");
  EXPECT_FALSE(i.acik());
  i.alindi("{}");
  EXPECT_FALSE(fs::exists(k.yol / "yok"));
}

}  // namespace
}  // namespace tarayici::ic

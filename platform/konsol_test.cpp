#include "platform/konsol.hpp"

#include <gtest/gtest.h>

namespace {

TEST(konsol, dis_metin_yalnizca_denetim_karakterlerini_kaybeder) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> durumlar[] = {
      {"kuaför Kadıköy/İstanbul ĞÜŞİÖÇ ğüşıöç €·", "kuaför Kadıköy/İstanbul ĞÜŞİÖÇ ğüşıöç €·"},
      {"\x1b[2J\x1b]0;baslik\x07", "?[2J?]0;baslik?"},
      {"satır\r\nKRİTİK HATA: sahte", "satır??KRİTİK HATA: sahte"},
      {"a\0b"s, "a?b"},
      {"\t\x01\x1f\x7f", "????"},
      {"\xc2\x80\xc2\x9b"
       "31m\xc2\x9f",
       "??31m?"},                             // C1 controls, CSI among them
      {"\xc2\xa0\xc2\x7f", "\xc2\xa0\xc2?"},  // U+00A0 is no control; a lone C2 stays
      {"\x9b\xff", "\x9b\xff"},               // bytes that are no UTF-8 pass untouched
      {"sonda \xc2", "sonda \xc2"},
      {"", ""},
  };
  for (const auto& [girdi, beklenen] : durumlar)
    EXPECT_EQ(platform::konsol_guvenli(girdi), beklenen) << girdi;
}

}  // namespace

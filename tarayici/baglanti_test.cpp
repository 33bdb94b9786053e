// The DevTools connection against scripted bytes: what Chromium would send,
// cut where a pipe may cut it, and what we send back.
#include "tarayici/baglanti.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tarayici/sahte_boru.hpp"

namespace tarayici::ic {
namespace {

using namespace std::chrono_literals;

constexpr auto SURE = 1000ms;

// The message of the platform::hata that `f` throws; empty and a failure
// when it throws nothing.
template <typename F>
std::string hata_mesaji(F&& f) {
  try {
    f();
  } catch (const platform::hata& h) {
    return h.what();
  }
  ADD_FAILURE() << "hata atılmadı";
  return "";
}

json yanit(long long id, json sonuc = json::object()) { return {{"id", id}, {"result", std::move(sonuc)}}; }

json olay(const std::string& yontem, const std::string& oturum = "", json parametre = json::object()) {
  json j = {{"method", yontem}, {"params", std::move(parametre)}};
  if (!oturum.empty()) j["sessionId"] = oturum;
  return j;
}

// Ids are given in order from 1, so a script can answer the n-th command.
TEST(tarayici_baglanti, cerceveler_nasil_bolunurse_bolunsun_yanit_kimligiyle_eslesir) {
  sahte_boru boru;
  baglanti b(boru, SURE);
  // An event and a stale reply before ours, and the first half of ours, in
  // one read; the rest of it a byte at a time; the next reply in the same
  // read as an event after it.
  std::string metin = cerceve(olay("E.bir", "S")) + cerceve(yanit(99, {{"eski", true}})) +
                      cerceve(yanit(1, {{"deger", "ğ"}}));
  size_t yarim = metin.size() - 6;
  boru.gelecek.push_back(metin.substr(0, yarim));
  for (size_t i = yarim; i < metin.size(); ++i) boru.gelecek.push_back(metin.substr(i, 1));
  boru.gelecek.push_back(cerceve(yanit(2)) + cerceve(olay("E.iki", "S")));

  EXPECT_EQ(b.komut("A.bir", {{"x", 1}}, "S"), (json{{"deger", "ğ"}}));
  EXPECT_EQ(b.komut("A.iki"), json::object());
  ASSERT_EQ(boru.giden.size(), 2u);
  EXPECT_EQ(boru.giden[0],
            (json{{"id", 1}, {"method", "A.bir"}, {"params", {{"x", 1}}}, {"sessionId", "S"}}));
  EXPECT_EQ(boru.giden[1], (json{{"id", 2}, {"method", "A.iki"}, {"params", json::object()}}));

  // The events come out in the order they came, the one read after the
  // reply too.
  std::vector<std::string> gorulen;
  auto ikinci = [&](const json& o) {
    gorulen.push_back(metin_alani(o, "method"));
    return metin_alani(o, "method") == "E.iki";
  };
  b.olay_bekle("S", 0, ikinci, "E.iki", saat::now() + SURE);
  EXPECT_EQ(gorulen, (std::vector<std::string>{"E.bir", "E.iki"}));
  // The accepted event is used up; E.bir is kept for someone else.
  EXPECT_EQ(b.saklanan_olay(), 1u);
  EXPECT_NE(hata_mesaji([&] { b.olay_bekle("S", 0, ikinci, "E.iki", saat::now() + 10ms); }), "");
  EXPECT_EQ(b.kirik(), "") << "an event's time-out breaks nothing";
}

TEST(tarayici_baglanti, reddedilen_komut_baglantiyi_bozmaz) {
  sahte_boru boru;
  baglanti b(boru, SURE);
  boru.gelecek.push_back(cerceve({{"id", 1}, {"error", {{"code", -32000}, {"message", "No node found"}}}}));
  boru.gelecek.push_back(cerceve({{"id", 2}, {"error", "düz metin"}}));
  boru.gelecek.push_back(cerceve(yanit(3, {{"tamam", 1}})));
  try {
    b.komut("DOM.bir");
    ADD_FAILURE() << "komut_hatasi bekleniyordu";
  } catch (const komut_hatasi& h) {
    EXPECT_STREQ(h.what(), "Chromium 'DOM.bir' komutunu yerine getirmedi: No node found");
  }
  EXPECT_EQ(hata_mesaji([&] { b.komut("DOM.iki"); }),
            "Chromium 'DOM.iki' komutunu yerine getirmedi: \"düz metin\"");
  EXPECT_EQ(b.komut("DOM.uc"), (json{{"tamam", 1}}));
}

TEST(tarayici_baglanti, birlikte_gonderilen_komutlarin_yanitlari_sirasiz_gelebilir) {
  sahte_boru boru;
  baglanti b(boru, SURE);
  // All three are written before any reply is read.
  boru.gelecek.push_back(cerceve(yanit(3, {{"n", 3}})) + cerceve(olay("E", "S")) +
                         cerceve(yanit(1, {{"n", 1}})));
  boru.gelecek.push_back(cerceve(yanit(2, {{"n", 2}})));
  std::vector<json> y =
      b.komutlar({{"A", json::object()}, {"B", json::object()}, {"C", json::object()}}, "S");
  EXPECT_EQ(y, (std::vector<json>{{{"n", 1}}, {{"n", 2}}, {{"n", 3}}}));
  EXPECT_EQ(boru.giden.size(), 3u);
  EXPECT_EQ(b.saklanan_olay(), 1u);
  // Of two refusals the first one sent is reported, once both are in.
  boru.gelecek.push_back(cerceve({{"id", 6}, {"error", {{"message", "üç"}}}}) + cerceve(yanit(5)) +
                         cerceve({{"id", 4}, {"error", {{"message", "bir"}}}}) + cerceve(yanit(7)));
  EXPECT_EQ(hata_mesaji([&] {
              b.komutlar({{"D", {}}, {"E", {}}, {"F", {}}});
            }),
            "Chromium 'D' komutunu yerine getirmedi: bir");
  EXPECT_EQ(b.komut("G"), json::object()) << "the connection goes on";
}

TEST(tarayici_baglanti, bozulan_baglanti_sonraki_her_cagriyi_hemen_dusurur) {
  struct durum {
    const char* ad;
    std::function<void(sahte_boru&)> hazirla;
    std::string mesaj;
  };
  const durum durumlar[] = {
      {"anlaşılamayan ileti", [](sahte_boru& b) { b.gelecek.push_back(std::string("{\"id\":1,", 7) + '\0'); },
       "Chromium'dan anlaşılamayan bir ileti geldi"},
      {"nesne olmayan ileti", [](sahte_boru& b) { b.gelecek.push_back(std::string("[1,2]") + '\0'); },
       "Chromium'dan anlaşılamayan bir ileti geldi"},
      {"kapanan boru", [](sahte_boru& b) { b.kapali = true; }, KOPUKLUK_MESAJI},
      {"yazılamayan boru", [](sahte_boru& b) { b.yazma_kapali = true; }, KOPUKLUK_MESAJI},
      {"gelmeyen yanıt", [](sahte_boru&) {},
       "Chromium 'A.bir' komutuna zamanında yanıt vermedi; tarayıcı yanıt vermiyor"},
  };
  for (const durum& d : durumlar) {
    SCOPED_TRACE(d.ad);
    sahte_boru boru;
    baglanti b(boru, 20ms);
    d.hazirla(boru);
    EXPECT_EQ(hata_mesaji([&] { b.komut("A.bir"); }), d.mesaj);
    EXPECT_EQ(b.kirik(), d.mesaj);
    size_t yazilan = boru.giden.size();
    // Something that would now be understood changes nothing.
    boru.kapali = false;
    boru.gelecek.push_back(cerceve(yanit(2)));
    EXPECT_EQ(hata_mesaji([&] { b.komut("A.iki"); }), d.mesaj);
    b.islem_basladi("S");
    EXPECT_EQ(hata_mesaji([&] {
                b.olay_bekle(
                    "S", 0, [](const json&) { return true; }, "", saat::now());
              }),
              d.mesaj);
    EXPECT_EQ(boru.giden.size(), yazilan) << "nothing more is sent";
  }
}

TEST(tarayici_baglanti, pencereler_okunur_okunmaz_yanitlanir) {
  sahte_boru boru;
  baglanti b(boru, SURE);
  boru.gelecek.push_back(cerceve(olay("Page.javascriptDialogOpening", "S", {{"type", "alert"}})) +
                         cerceve(olay("Page.javascriptDialogOpening", "T", {{"type", "beforeunload"}})) +
                         cerceve(yanit(1)));
  b.komut("Input.dispatchMouseEvent", json::object(), "S");
  ASSERT_EQ(boru.giden.size(), 3u);
  EXPECT_EQ(boru.giden[1], (json{{"id", 2},
                                 {"method", "Page.handleJavaScriptDialog"},
                                 {"params", {{"accept", false}}},
                                 {"sessionId", "S"}}));
  // "Leave this page?" is accepted, so that the navigation goes on.
  EXPECT_EQ(boru.giden[2]["params"], (json{{"accept", true}}));
  EXPECT_EQ(boru.giden[2]["sessionId"], "T");
}

TEST(tarayici_baglanti, coken_ya_da_kapanan_sayfa_yalniz_kendi_islemlerini_dusurur) {
  sahte_boru boru;
  baglanti b(boru, SURE);
  // The crash comes while S waits for its reply, which never comes.
  boru.gelecek.push_back(cerceve(olay("Inspector.targetCrashed", "S")));
  std::string coktu = hata_mesaji([&] { b.komut("Runtime.evaluate", json::object(), "S"); });
  EXPECT_EQ(coktu, "Sayfa çöktü (Chromium'un sayfa süreci sona erdi)");
  EXPECT_EQ(hata_mesaji([&] { b.komut("Runtime.evaluate", json::object(), "S"); }), coktu);
  boru.gelecek.push_back(cerceve(olay("Target.detachedFromTarget", "", {{"sessionId", "T"}})) +
                         cerceve(yanit(2)));
  EXPECT_EQ(b.komut("Target.createTarget"), json::object());
  EXPECT_EQ(hata_mesaji([&] { b.komut("Page.enable", json::object(), "T"); }), "Sayfa kapandı");
  EXPECT_EQ(b.kirik(), "") << "the browser goes on";
  EXPECT_EQ(boru.giden.size(), 2u) << "nothing is sent to a page that has gone";
}

TEST(tarayici_baglanti, islemden_once_gelen_olaylar_islemin_sayilmaz) {
  sahte_boru boru;
  baglanti b(boru, SURE);
  auto yuklendi = [](const json& o) { return metin_alani(o, "method") == "Page.loadEventFired"; };
  // A load reported before the operation, waiting unread in the pipe.
  boru.gelecek.push_back(cerceve(olay("Page.loadEventFired", "S")));
  b.islem_basladi("S");
  EXPECT_EQ(b.islem_basi("S"), 1u);
  EXPECT_EQ(b.islem_basi("T"), 0u);
  EXPECT_NE(hata_mesaji([&] { b.olay_bekle("S", b.islem_basi("S"), yuklendi, "", saat::now() + 10ms); }), "");
  // The operation's own load, read while the reply to its command is
  // awaited, counts; so does the old one for a wait from the start.
  boru.gelecek.push_back(cerceve(olay("Page.loadEventFired", "S", {{"yeni", true}})) + cerceve(yanit(1)));
  b.komut("Input.dispatchMouseEvent", json::object(), "S");
  json kabul;
  b.olay_bekle(
      "S", b.islem_basi("S"),
      [&](const json& o) {
        kabul = o;
        return yuklendi(o);
      },
      "", saat::now() + 10ms);
  EXPECT_EQ(kabul["params"], (json{{"yeni", true}}));
  b.olay_bekle("S", 0, yuklendi, "", saat::now() + 10ms);
  EXPECT_EQ(b.saklanan_olay(), 0u);
}

TEST(tarayici_baglanti, saklanan_olaylar_sinirli_ve_oturumuna_gore_unutulur) {
  sahte_boru boru;
  baglanti b(boru, SURE);
  std::string hepsi;
  for (size_t i = 0; i < OLAY_SINIRI + 500; ++i) hepsi += cerceve(olay("E", "S", {{"no", i}}));
  hepsi += cerceve(olay("E", "T", {{"no", -1}}));
  boru.gelecek.push_back(hepsi + cerceve(yanit(1)));
  b.komut("A");
  EXPECT_EQ(b.saklanan_olay(), OLAY_SINIRI);
  // The oldest went first.
  json ilk;
  b.olay_bekle(
      "S", 0,
      [&](const json& o) {
        ilk = o;
        return true;
      },
      "", saat::now());
  EXPECT_EQ(ilk["params"]["no"], 501);
  b.olaylari_unut("S");
  EXPECT_EQ(b.saklanan_olay(), 1u);
}

TEST(tarayici_baglanti, gecersiz_utf8_metin_gonderilebilir) {
  sahte_boru boru;
  baglanti b(boru, SURE);
  boru.gelecek.push_back(cerceve(yanit(1)));
  b.komut("Runtime.evaluate", {{"expression", std::string("'a\xff'")}});
  ASSERT_EQ(boru.giden.size(), 1u);
  EXPECT_EQ(boru.giden[0]["params"]["expression"], "'a\xEF\xBF\xBD'");
}

// A page that opens a dialog again as soon as it is answered: events come
// without end, and no reply.
class durmayan_olaylar : public bayt_borusu {
 public:
  platform::boru_durumu yaz(std::string_view, saat::time_point) override {
    return platform::boru_durumu::tamam;
  }
  platform::boru_durumu oku(std::string& tampon, saat::time_point) override {
    tampon += cerceve(olay("Page.javascriptDialogOpening", "S", {{"type", "alert"}}));
    return platform::boru_durumu::tamam;
  }
};

TEST(tarayici_baglanti, durmayan_olaylar_beklemeyi_suresinden_oteye_tutmaz) {
  durmayan_olaylar boru;
  baglanti b(boru, 2s);
  b.islem_basladi("S");  // returns, although more is always waiting
  EXPECT_NE(hata_mesaji([&] {
              b.olay_bekle(
                  "S", 0, [](const json&) { return false; }, "E", saat::now() + 50ms);
            }),
            "");
  EXPECT_EQ(b.kirik(), "");
  // The upper bound holds a command to less than its own time.
  b.ust_sinir_koy(saat::now() + 50ms);
  const auto basla = saat::now();
  EXPECT_NE(hata_mesaji([&] { b.komut("Runtime.evaluate", {}, "S"); }), "");
  EXPECT_LT(saat::now() - basla, 1s);
  EXPECT_NE(b.kirik(), "") << "a command that let its time pass leaves the browser taken as hung";
}

// A page's string may hold half of a UTF-16 pair; Chromium sends it as the
// escape of that half alone, which no UTF-8 holds.
TEST(tarayici_baglanti, yalniz_vekil_u_fffd_olarak_okunur) {
  struct durum {
    const char* gelen;  // the "deger" string as it travels, escapes and all
    const char* deger;  // what is read
  };
  const durum durumlar[] = {
      {R"(a\ud800b)", "a\uFFFDb"},
      {R"(\udfff)", "\uFFFD"},
      {R"(\uD83D)", "\uFFFD"},
      {R"(\ud800\ud800\udc00)", "\uFFFD\U00010000"},
      {R"(\ud800\u0041)", "\uFFFDA"},
      // A whole pair, an escaped backslash before "ud800" and other escapes
      // stay what they are.
      {R"(\ud83d\ude00)", "\U0001F600"},
      {R"(\\ud800)", "\\ud800"},
      {R"(\"\n\u00e7)", "\"\n\u00E7"},
  };
  for (const durum& d : durumlar) {
    SCOPED_TRACE(d.gelen);
    sahte_boru boru;
    baglanti b(boru, SURE);
    boru.gelecek.push_back(R"({"method":"E.olay","params":{"ad":"\udc00"}})" + std::string(1, '\0') +
                           R"({"id":1,"result":{"deger":")" + d.gelen + R"("}})" + std::string(1, '\0'));
    EXPECT_EQ(b.komut("Runtime.evaluate"), (json{{"deger", d.deger}}));
    EXPECT_EQ(b.kirik(), "");
    EXPECT_EQ(b.saklanan_olay(), 1u) << "the event with a lone half is kept too";
  }
}

}  // namespace
}  // namespace tarayici::ic

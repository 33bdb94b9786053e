// The driver against a real Chromium and a real HTTP server on loopback.
#include "tarayici/tarayici.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/hata.hpp"
#include "tarayici/profil.hpp"
#include "tarayici/tarayici_ic.hpp"
#include "test_destek/chromium.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/kapali_port.hpp"
#include "test_destek/surec_gozcusu.hpp"
#include "test_destek/yerel_sunucu.hpp"

namespace {

using namespace std::chrono_literals;
using tarayici::oge;
using tarayici::sayfa;
using tarayici::surucu;

const std::filesystem::path CHROMIUM = test_destek::chromium_yolu();
constexpr auto YUKLEME_SURESI = 20s;  // generous: only a hang should reach it
constexpr const char* PROFIL_ONEKI = "dorvek-tarayici-";
// Where Chromium keeps its single-instance socket beside the profile.
constexpr const char* TEKILLIK_ONEKI = "org.chromium.";

// Every test process gets a temporary directory of its own, so that a
// profile directory left behind is seen here and not confused with one of
// another test running beside it.
class gecici_ortam : public ::testing::Environment {
 public:
  void SetUp() override {
    klasor_.emplace("tarayici_test-");
    ::setenv("TMPDIR", klasor_->yol().c_str(), 1);
  }
  void TearDown() override { klasor_.reset(); }

 private:
  std::optional<test_destek::gecici_klasor> klasor_;
};
const auto* const ORTAM = ::testing::AddGlobalTestEnvironment(new gecici_ortam);

std::vector<std::string> kalan_klasorler() {
  std::vector<std::string> adlar;
  for (const auto& g : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
    std::string ad = g.path().filename().string();
    if (ad.starts_with(PROFIL_ONEKI) || ad.starts_with(TEKILLIK_ONEKI)) adlar.push_back(ad);
  }
  return adlar;
}

// A handler that holds its answer until the test ends: a server that never
// finishes a load.
class kapi {
 public:
  void bekle() {
    std::unique_lock<std::mutex> k(m_);
    cv_.wait_for(k, 60s, [&] { return acik_; });
  }
  void ac() {
    std::lock_guard<std::mutex> k(m_);
    acik_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool acik_ = false;
};

std::string liste_sayfasi() {
  // Twelve links, so that an order by the text of the index ("10" before
  // "2") would show; some nested deeper than others.
  std::string html = "<!doctype html><meta charset=utf-8><title>liste</title><div id=kutu>";
  for (int i = 0; i < 12; ++i) {
    std::string a = "<a class=k href=\"/maps/place/" + std::to_string(i) + "\">" + std::to_string(i) + "</a>";
    html += i % 3 == 0 ? "<p><span>" + a + "</span></p>" : a;
  }
  html +=
      "</div><a id=etiketli href=/x aria-label=\"Kuaför · Kadıköy\">e</a>"
      "<a id=bos href=/y aria-label=\"\">b</a><a id=etiketsiz href=/z>z</a>";
  return html;
}

const char* const TIKLAMA_SAYFASI = R"html(<!doctype html><meta charset=utf-8>
<style>body{margin:0} button{width:120px;height:40px}</style>
<script>
function isaretle(e, ad) {
  document.body.setAttribute('data-tik', ad + (e.isTrusted ? ':gercek' : ':sahte'));
  history.pushState({}, '', '/maps/place/' + ad);
}
</script>
<button id=adres onclick="isaretle(event, 'adres')">adres</button>
<button id=yok style="display:none" onclick="isaretle(event, 'yok')">yok</button>
<button id=gizli style="visibility:hidden" onclick="isaretle(event, 'gizli')">gizli</button>
<div style="position:relative">
  <button id=ortulu onclick="isaretle(event, 'ortulu')">ortulu</button>
  <div style="position:absolute;left:0;top:0;width:200px;height:60px;background:#fff"></div>
</div>
<button id=uyari onclick="alert('merhaba'); isaretle(event, 'uyari')">uyari</button>
<div style="height:3000px"></div>
<button id=asagida onclick="isaretle(event, 'asagida')">asagida</button>
)html";

const char* const GORUNURLUK_SAYFASI = R"html(<!doctype html><meta charset=utf-8>
<div id=gorunur>g</div>
<div id=yok style="display:none">y</div>
<div id=gizli style="visibility:hidden">h</div>
<div style="visibility:hidden"><span id=gizli_icinde>i</span></div>
<div id=bos style="width:0;height:0;overflow:hidden">b</div>
<div id=saydam style="opacity:0">s</div>
<div style="height:3000px"></div>
<div id=asagida>a</div>
)html";

// A form whose button posts to `hedef`, a button that goes to /gonderilen
// as soon as it is pressed, and a button that loads nothing.
// Asked for as /form?yenile, the page loads itself once more on its own
// a moment after its load; as /form?yavas, it goes on at its load to the
// slow /gec-belge.
std::string form_sayfasi(const std::string& hedef) {
  return R"html(<!doctype html><meta charset=utf-8>
<form method=post action=")html" +
         hedef + R"html("><input type=hidden name=a value=1><button id=gonder>gönder</button></form>
<button id=basinca onmousedown="location.href = '/gonderilen'">basınca</button>
<button id=bos onclick="document.body.setAttribute('data-tik', '1')">boş</button>
<script>
addEventListener('load', () => {
  if (location.search === '?yenile') setTimeout(() => location.replace('/form?yenilendi'), 200);
  else if (location.search === '?yavas') location.replace('/gec-belge');
  else document.body.setAttribute('data-hazir', '1');
});
</script>
)html";
}

// The site: a few pages on a port the kernel chose.
class test_sitesi {
 public:
  test_sitesi() {
    sunucu_.set_keep_alive_timeout(1);
    sunucu_.Get("/liste", [this](const httplib::Request& istek, httplib::Response& yanit) {
      {
        std::lock_guard<std::mutex> k(m_);
        kullanici_araci_ = istek.get_header_value("User-Agent") + " | " + istek.get_header_value("Sec-CH-UA");
        dil_ = istek.get_header_value("Accept-Language");
      }
      yanit.set_content(liste_sayfasi(), "text/html; charset=utf-8");
    });
    sunucu_.Get("/yonlendir",
                [](const httplib::Request&, httplib::Response& yanit) { yanit.set_redirect("/liste"); });
    sunucu_.Get("/tikla", [](const httplib::Request&, httplib::Response& yanit) {
      yanit.set_content(TIKLAMA_SAYFASI, "text/html; charset=utf-8");
    });
    sunucu_.Get("/gorunurluk", [](const httplib::Request&, httplib::Response& yanit) {
      yanit.set_content(GORUNURLUK_SAYFASI, "text/html; charset=utf-8");
    });
    // The load event waits for this picture, which comes a little late.
    sunucu_.Get("/resimli", [](const httplib::Request&, httplib::Response& yanit) {
      yanit.set_content("<img src=/gec-resim onload=\"document.body.setAttribute('data-resim','geldi')\">",
                        "text/html");
    });
    sunucu_.Get("/gec-resim", [](const httplib::Request&, httplib::Response& yanit) {
      std::this_thread::sleep_for(300ms);
      static const char GIF[] = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
      yanit.set_content(std::string(GIF, sizeof GIF - 1), "image/gif");
    });
    sunucu_.Get("/takilan-belge", [this](const httplib::Request&, httplib::Response& yanit) {
      kapi_.bekle();
      yanit.set_content("gec", "text/plain");
    });
    sunucu_.Get("/takilan-resim", [](const httplib::Request&, httplib::Response& yanit) {
      yanit.set_content("<p>metin</p><img src=/takilan-belge>", "text/html");
    });
    sunucu_.Get("/form", [](const httplib::Request& istek, httplib::Response& yanit) {
      std::string hedef = istek.has_param("hedef") ? istek.get_param_value("hedef") : "/gonderilen";
      yanit.set_content(form_sayfasi(hedef), "text/html; charset=utf-8");
    });
    // The answer to the form comes late, and its load event later still.
    auto gonderilen = [](const httplib::Request&, httplib::Response& yanit) {
      std::this_thread::sleep_for(300ms);
      yanit.set_content(
          "<p id=yeni>yeni</p><img src=/gec-resim "
          "onload=\"document.body.setAttribute('data-resim','geldi')\">",
          "text/html");
    };
    sunucu_.Post("/gonderilen", gonderilen);
    sunucu_.Get("/gonderilen", gonderilen);
    sunucu_.Get("/gec-belge", [](const httplib::Request&, httplib::Response& yanit) {
      std::this_thread::sleep_for(1000ms);
      yanit.set_content("<p id=gec>gec</p>", "text/html");
    });
    port_ = is_.baslat();
  }
  ~test_sitesi() {
    kapi_.ac();
    is_.durdur();
  }

  std::string adres(const std::string& yol) const {
    return "http://127.0.0.1:" + std::to_string(port_) + yol;
  }
  std::string kullanici_araci() {
    std::lock_guard<std::mutex> k(m_);
    return kullanici_araci_;
  }
  std::string dil() {
    std::lock_guard<std::mutex> k(m_);
    return dil_;
  }

 private:
  httplib::Server sunucu_;
  int port_ = -1;
  test_destek::yerel_sunucu is_{sunucu_};
  kapi kapi_;
  std::mutex m_;
  std::string kullanici_araci_, dil_;
};

// What every test must leave: no Chromium, no helper of it, no zombie, no
// profile directory.
void kalinti_olmamali(surucu& s, test_destek::surec_gozcusu& gozcu) {
  s.durdur();
  EXPECT_EQ(tarayici::ic::surec_kimligi(s), -1);
  EXPECT_EQ(gozcu.kalintilar(), std::vector<std::string>{});
  EXPECT_EQ(kalan_klasorler(), std::vector<std::string>{}) << "profil ya da Chromium klasörü kaldı";
}

class tarayici_testi : public ::testing::Test {
 protected:
  void TearDown() override { kalinti_olmamali(s, gozcu); }

  sayfa ac(const std::string& yol) {
    s.baslat(CHROMIUM);
    sayfa p = s.yeni_sayfa();
    p.git(site.adres(yol), YUKLEME_SURESI);
    return p;
  }

  // Made first, so that it sees every process of the test.
  test_destek::surec_gozcusu gozcu;
  test_sitesi site;
  surucu s;
};

// The message of the platform::hata that `f` throws; fails the test when
// it throws nothing or something else.
template <typename F>
std::string hata_mesaji(F&& f) {
  try {
    f();
  } catch (const platform::hata& h) {
    return h.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "platform::hata değil: " << e.what();
    return "";
  }
  ADD_FAILURE() << "hata atılmadı";
  return "";
}

// One element's attribute, read as the finder reads its listings'.
std::optional<std::string> oznitelik(sayfa& p, const oge& o, const std::string& ad) {
  return p.oznitelikler({o}, ad).front();
}

// The element's attribute read and the element clicked, as the finder
// clicks a listing: made ready, then clicked.
std::optional<std::string> okuyup_tikla(sayfa& p, const oge& o, const std::string& ad) {
  const tarayici::tiklama t = p.tiklamaya_hazirla(o, ad);
  p.hazirlanani_tikla(t);
  return t.oznitelik;
}

// The message of the load time-out that `f` throws; a failure of another
// kind fails the test, since the finder tells the two apart for the rep.
template <class F>
std::string zaman_asimi_mesaji(F&& f) {
  try {
    f();
  } catch (const tarayici::yukleme_zaman_asimi& h) {
    return h.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "yükleme zaman aşımı değil: " << e.what();
    return "";
  }
  ADD_FAILURE() << "hata atılmadı";
  return "";
}

using tarayici_sayfa = tarayici_testi;

TEST_F(tarayici_sayfa, hepsini_bul_belge_sirasinda_ve_oznitelikler) {
  sayfa p = ac("/liste");
  std::vector<oge> linkler = p.hepsini_bul("a.k[href*=\"/maps/place/\"]");
  ASSERT_EQ(linkler.size(), 12u);
  for (size_t i = 0; i < linkler.size(); ++i) {
    EXPECT_EQ(oznitelik(p, linkler[i], "href"), "/maps/place/" + std::to_string(i));
  }
  EXPECT_TRUE(p.hepsini_bul("table").empty());

  EXPECT_EQ(oznitelik(p, p.ilkini_bul("#etiketli"), "aria-label"), "Kuaför · Kadıköy");
  EXPECT_EQ(oznitelik(p, p.ilkini_bul("#bos"), "aria-label"), "");
  EXPECT_EQ(oznitelik(p, p.ilkini_bul("#etiketsiz"), "aria-label"), std::nullopt);
  EXPECT_EQ(oznitelik(p, p.ilkini_bul("a"), "href"), "/maps/place/0");
  EXPECT_EQ(p.adres(), site.adres("/liste"));
}

TEST_F(tarayici_sayfa, secici_hatalari) {
  sayfa p = ac("/liste");
  EXPECT_NE(hata_mesaji([&] { p.hepsini_bul("a:yok"); }).find("Seçici"), std::string::npos);
  EXPECT_NE(hata_mesaji([&] { p.ilkini_bul("a:yok"); }).find("Seçici"), std::string::npos);
  EXPECT_NE(hata_mesaji([&] { p.ilkini_bul("table"); }).find("table"), std::string::npos);
  // The selector reaches the page as data, never as script: quotes and
  // non-ASCII letters stay part of it.
  EXPECT_EQ(p.hepsini_bul("a[aria-label=\"Kuaför · Kadıköy\"], a[href='/y']").size(), 2u);
  std::string kacis = "a\"'); document.body.setAttribute('data-x', '1'); ('";
  EXPECT_NE(hata_mesaji([&] { p.hepsini_bul(kacis); }).find("Seçici"), std::string::npos);
  EXPECT_EQ(oznitelik(p, p.ilkini_bul("body"), "data-x"), std::nullopt);
}

TEST_F(tarayici_sayfa, turkce_ve_olagan_kullanici_araci_ister) {
  ac("/liste");
  // The user agent and its client hints, as an ordinary Chrome sends them.
  EXPECT_NE(site.kullanici_araci().find("Chrome/"), std::string::npos) << site.kullanici_araci();
  EXPECT_NE(site.kullanici_araci().find("| \"Chromium\";v=\""), std::string::npos) << site.kullanici_araci();
  EXPECT_EQ(site.kullanici_araci().find("Headless"), std::string::npos) << site.kullanici_araci();
  EXPECT_EQ(site.dil().rfind("tr-TR", 0), 0u) << site.dil();
}

TEST_F(tarayici_sayfa, git_yukleme_olayina_kadar_bekler_ve_yonlendirmeyi_izler) {
  sayfa p = ac("/resimli");
  EXPECT_EQ(oznitelik(p, p.ilkini_bul("body"), "data-resim"), "geldi");
  p.git(site.adres("/yonlendir"), YUKLEME_SURESI);
  EXPECT_EQ(p.adres(), site.adres("/liste"));
  EXPECT_EQ(p.hepsini_bul("a.k").size(), 12u);
}

TEST_F(tarayici_sayfa, eski_belgenin_ogesine_ulasilamaz) {
  sayfa p = ac("/liste");
  oge eski = p.ilkini_bul("#etiketli");
  p.git(site.adres("/gorunurluk"), YUKLEME_SURESI);
  EXPECT_NE(hata_mesaji([&] { oznitelik(p, eski, "aria-label"); }).find("Öğeye ulaşılamadı"),
            std::string::npos);
  EXPECT_FALSE(hata_mesaji([&] { p.tikla(eski); }).empty());
}

TEST_F(tarayici_sayfa, reddedilen_baglanti_chromiumun_metniyle_hata_verir) {
  test_destek::kapali_port kapali;
  sayfa p = ac("/liste");
  std::string mesaj = hata_mesaji([&] {
    try {
      p.git(kapali.adres(), YUKLEME_SURESI);
    } catch (const tarayici::yukleme_zaman_asimi& z) {
      ADD_FAILURE() << "reddedilen bağlantı zaman aşımı sayıldı: " << z.what();
    }
  });
  EXPECT_NE(mesaj.find("net::ERR_CONNECTION_REFUSED"), std::string::npos) << mesaj;
  EXPECT_NE(mesaj.find(kapali.adres()), std::string::npos) << mesaj;
}

TEST_F(tarayici_sayfa, bitmeyen_yukleme_zaman_asimina_ugrar_ve_sayfa_kullanilir_kalir) {
  sayfa p = ac("/liste");
  // The document itself never comes, and a document whose picture never
  // comes: both must end at the time-out.
  for (const char* yol : {"/takilan-belge", "/takilan-resim"}) {
    auto once = std::chrono::steady_clock::now();
    std::string mesaj = zaman_asimi_mesaji([&] { p.git(site.adres(yol), 1500ms); });
    EXPECT_NE(mesaj.find("zaman aşımı"), std::string::npos) << yol << ": " << mesaj;
    EXPECT_GE(std::chrono::steady_clock::now() - once, 1500ms) << yol;
  }
  p.git(site.adres("/liste"), YUKLEME_SURESI);
  EXPECT_EQ(p.hepsini_bul("a.k").size(), 12u);
}

TEST_F(tarayici_sayfa, tikla_gercek_fare_ile_tiklar) {
  sayfa p = ac("/tikla");
  oge govde = p.ilkini_bul("body");
  // Below the fold first: it must be scrolled into view to be hit.
  for (const char* ad : {"asagida", "adres"}) {
    p.tikla(p.ilkini_bul(std::string("#") + ad));
    EXPECT_EQ(oznitelik(p, govde, "data-tik"), std::string(ad) + ":gercek");
    EXPECT_EQ(p.adres(), site.adres(std::string("/maps/place/") + ad));
  }
}

TEST_F(tarayici_sayfa, yuklenmeyi_bekle_tiklamanin_actigi_belgenin_yuklenmesine_kadar_bekler) {
  struct durum {
    const char* dugme;
    std::chrono::milliseconds gecikme;  // before the wait
  };
  // Called at once and only after the new page has come; and a navigation
  // that starts while the click is still being given, so that the driver
  // reads its first events within tikla.
  for (const durum& d : {durum{"#gonder", 0ms}, durum{"#gonder", 1500ms}, durum{"#basinca", 0ms}}) {
    SCOPED_TRACE(std::string(d.dugme) + " " + std::to_string(d.gecikme.count()));
    sayfa p = ac("/form");
    p.tikla(p.ilkini_bul(d.dugme));
    std::this_thread::sleep_for(d.gecikme);
    p.yuklenmeyi_bekle(YUKLEME_SURESI);
    EXPECT_EQ(p.hepsini_bul("#yeni").size(), 1u);
    EXPECT_EQ(oznitelik(p, p.ilkini_bul("body"), "data-resim"), "geldi");
    EXPECT_EQ(p.adres(), site.adres("/gonderilen"));
    // That load is used up: a second wait needs a navigation of its own.
    EXPECT_NE(zaman_asimi_mesaji([&] { p.yuklenmeyi_bekle(300ms); }).find("zaman aşımı"), std::string::npos);
    s.durdur();
  }
}

TEST_F(tarayici_sayfa, yuklenmeyi_bekle_onceki_islemden_once_baslayan_yuklemeyi_saymaz) {
  {
    SCOPED_TRACE("işlemden önce biten yükleme");
    sayfa p = ac("/form?yenile");
    // Meanwhile the page loads its second document by itself; the events
    // of that load wait unread in the pipe until the next operation.
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(p.adres(), site.adres("/form?yenilendi"));
    auto once = std::chrono::steady_clock::now();
    std::string mesaj = hata_mesaji([&] { p.yuklenmeyi_bekle(500ms); });
    EXPECT_NE(mesaj.find("zaman aşımı"), std::string::npos) << mesaj;
    EXPECT_GE(std::chrono::steady_clock::now() - once, 500ms);
    // A click that loads nothing.
    p.tikla(p.ilkini_bul("#bos"));
    once = std::chrono::steady_clock::now();
    mesaj = hata_mesaji([&] { p.yuklenmeyi_bekle(500ms); });
    EXPECT_NE(mesaj.find("zaman aşımı"), std::string::npos) << mesaj;
    EXPECT_GE(std::chrono::steady_clock::now() - once, 500ms);
    EXPECT_EQ(oznitelik(p, p.ilkini_bul("body"), "data-tik"), "1");
    s.durdur();
  }
  {
    SCOPED_TRACE("işlemden önce başlayıp sonra biten yükleme");
    sayfa p = ac("/form?yavas");
    std::this_thread::sleep_for(200ms);
    // Chromium holds a page's commands while its navigation is under way:
    // this one is answered by /gec-belge, which was asked for before it.
    EXPECT_EQ(p.adres(), site.adres("/gec-belge"));
    std::string mesaj = hata_mesaji([&] { p.yuklenmeyi_bekle(1500ms); });
    EXPECT_NE(mesaj.find("zaman aşımı"), std::string::npos) << mesaj;
  }
}

TEST_F(tarayici_sayfa, yuklenmeyi_bekle_hata_sayfasinda_hata_verir) {
  test_destek::kapali_port kapali;
  sayfa p = ac("/form?hedef=" + httplib::detail::encode_query_param(kapali.adres()));
  p.tikla(p.ilkini_bul("#gonder"));
  std::string mesaj = hata_mesaji([&] { p.yuklenmeyi_bekle(YUKLEME_SURESI); });
  EXPECT_NE(mesaj.find("Sayfa açılamadı: " + kapali.adres()), std::string::npos) << mesaj;
}

TEST_F(tarayici_sayfa, tiklanamayan_ogeler_hata_verir) {
  sayfa p = ac("/tikla");
  struct durum {
    const char* secici;
    const char* mesajda;
  };
  for (const durum& d :
       {durum{"#yok", "kutusu yok"}, durum{"#gizli", "gizli"}, durum{"#ortulu", "örtüyor"}}) {
    std::string mesaj = hata_mesaji([&] { p.tikla(p.ilkini_bul(d.secici)); });
    EXPECT_NE(mesaj.find(d.mesajda), std::string::npos) << d.secici << ": " << mesaj;
  }
  EXPECT_EQ(oznitelik(p, p.ilkini_bul("body"), "data-tik"), std::nullopt);
  EXPECT_EQ(p.adres(), site.adres("/tikla"));
}

TEST_F(tarayici_sayfa, uyari_penceresi_sayfayi_kilitlemez) {
  sayfa p = ac("/tikla");
  p.tikla(p.ilkini_bul("#uyari"));
  EXPECT_EQ(oznitelik(p, p.ilkini_bul("body"), "data-tik"), "uyari:gercek");
  EXPECT_EQ(p.adres(), site.adres("/maps/place/uyari"));
}

TEST_F(tarayici_sayfa, coken_sayfa_hemen_hata_verir_tarayici_surer) {
  sayfa p = ac("/liste");
  // Chromium's own address that makes the page's renderer crash; whether
  // the navigation itself reports it depends on timing.
  hata_mesaji([&] { p.git("chrome://crash", YUKLEME_SURESI); });
  auto once = std::chrono::steady_clock::now();
  std::string mesaj = hata_mesaji([&] { p.hepsini_bul("a"); });
  EXPECT_NE(mesaj.find("çöktü"), std::string::npos) << mesaj;
  EXPECT_LT(std::chrono::steady_clock::now() - once, tarayici::KOMUT_ZAMAN_ASIMI);
  sayfa yeni = s.yeni_sayfa();
  yeni.git(site.adres("/liste"), YUKLEME_SURESI);
  EXPECT_EQ(yeni.hepsini_bul("a.k").size(), 12u);
  s.kapat();
}

TEST_F(tarayici_sayfa, ilk_eslesenin_gorunurlugu) {
  sayfa p = ac("/gorunurluk");
  struct durum {
    const char* secici;
    bool gorunur;
  };
  for (const durum& d :
       {durum{"#gorunur", true}, durum{"#yok", false}, durum{"#gizli", false}, durum{"#gizli_icinde", false},
        durum{"#bos", false}, durum{"#saydam", true}, durum{"#asagida", true}}) {
    EXPECT_EQ(p.ilkine_bak(d.secici, "id").gorunur, d.gorunur) << d.secici;
  }
}

TEST_F(tarayici_sayfa, degerlendir_ekran_goruntusu_ve_komut) {
  sayfa p = ac("/liste");
  EXPECT_EQ(p.degerlendir("1 + 2"), "3");
  EXPECT_EQ(p.degerlendir("Promise.resolve({a: 'ğ'})"), R"({"a":"ğ"})");
  EXPECT_EQ(p.degerlendir("undefined"), "null");
  try {
    p.degerlendir("Promise.reject(new Error('olmadi'))");
    ADD_FAILURE() << "reddedilen söz hata vermeliydi";
  } catch (const platform::hata& h) {
    EXPECT_THAT(h.what(), testing::HasSubstr("olmadi"));
  }

  std::string png = p.ekran_goruntusu(640);
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The width in the IHDR chunk, big-endian.
  auto bayt = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(png[i])); };
  EXPECT_EQ((bayt(16) << 24) | (bayt(17) << 16) | (bayt(18) << 8) | bayt(19), 640u);
  EXPECT_EQ(p.degerlendir("window.innerWidth"), "640");

  // With the page's own scripts off, its handler never marks the picture.
  p.komut("Emulation.setScriptExecutionDisabled", R"({"value": true})");
  p.git(site.adres("/resimli"), YUKLEME_SURESI);
  EXPECT_EQ(p.degerlendir("document.body.getAttribute('data-resim')"), "null");
  p.komut("Emulation.setScriptExecutionDisabled", R"({"value": false})");
  p.git(site.adres("/resimli"), YUKLEME_SURESI);
  EXPECT_EQ(p.degerlendir("document.body.getAttribute('data-resim')"), R"("geldi")");
  EXPECT_THROW(p.komut("Emulation.yokBoyleBirKomut"), platform::hata);
  EXPECT_THROW(p.komut("Emulation.setScriptExecutionDisabled", "[1]"), platform::hata);
}

TEST_F(tarayici_sayfa, tek_adimda_okuma_ve_tiklama) {
  sayfa p = ac("/liste");
  std::vector<oge> linkler = p.hepsini_bul("a.k");
  linkler.push_back(p.ilkini_bul("#etiketli"));
  std::vector<std::optional<std::string>> hrefler = p.oznitelikler(linkler, "href");
  ASSERT_EQ(hrefler.size(), 13u);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(hrefler[i], "/maps/place/" + std::to_string(i));
  EXPECT_EQ(hrefler[12], "/x");
  EXPECT_EQ(p.oznitelikler({p.ilkini_bul("#etiketli"), p.ilkini_bul("#bos"), p.ilkini_bul("#etiketsiz")},
                           "aria-label"),
            (std::vector<std::optional<std::string>>{"Kuaför · Kadıköy", "", std::nullopt}));
  EXPECT_TRUE(p.oznitelikler({}, "href").empty());

  p.git(site.adres("/gorunurluk"), YUKLEME_SURESI);
  EXPECT_NE(hata_mesaji([&] { p.oznitelikler(linkler, "href"); }).find("Öğeye ulaşılamadı"),
            std::string::npos);
  struct durum {
    const char* secici;
    bool bulundu, gorunur;
    std::optional<std::string> kimlik;
  };
  for (const durum& d : {durum{"#gorunur", true, true, "gorunur"}, durum{"#gizli", true, false, "gizli"},
                         durum{"#bos", true, false, "bos"}, durum{"p.yok", false, false, std::nullopt}}) {
    tarayici::bakis b = p.ilkine_bak(d.secici, "id");
    EXPECT_EQ(b.bulundu, d.bulundu) << d.secici;
    EXPECT_EQ(b.gorunur, d.gorunur) << d.secici;
    EXPECT_EQ(b.oznitelik, d.kimlik) << d.secici;
    EXPECT_EQ(b.adres, site.adres("/gorunurluk"));
  }
  EXPECT_NE(hata_mesaji([&] { p.ilkine_bak("a:yok", "id"); }).find("Seçici"), std::string::npos);

  p.git(site.adres("/tikla"), YUKLEME_SURESI);
  oge govde = p.ilkini_bul("body");
  EXPECT_EQ(okuyup_tikla(p, p.ilkini_bul("#asagida"), "id"), "asagida");
  EXPECT_EQ(oznitelik(p, govde, "data-tik"), "asagida:gercek");
  EXPECT_EQ(okuyup_tikla(p, p.ilkini_bul("#adres"), "data-yok"), std::nullopt);
  EXPECT_EQ(p.ilkine_bak("body", "data-tik").adres, site.adres("/maps/place/adres"));
  EXPECT_NE(hata_mesaji([&] { okuyup_tikla(p, p.ilkini_bul("#ortulu"), "id"); }).find("örtüyor"),
            std::string::npos);
  EXPECT_EQ(oznitelik(p, govde, "data-tik"), "adres:gercek");

  // The look and the next click made ready in the same step: the look sees
  // the page before the next element is brought into view and clicked.
  tarayici::bakis b = p.ilkine_bak("body", "data-tik", p.ilkini_bul("#asagida"), "id");
  EXPECT_EQ(b.oznitelik, "adres:gercek");
  EXPECT_EQ(b.adres, site.adres("/maps/place/adres"));
  ASSERT_TRUE(b.sonraki);
  EXPECT_EQ(b.sonraki->engel, "");
  EXPECT_EQ(b.sonraki->oznitelik, "asagida");
  p.hazirlanani_tikla(*b.sonraki);
  EXPECT_EQ(oznitelik(p, govde, "data-tik"), "asagida:gercek");
  // A next element that cannot be clicked is made ready with the reason,
  // and clicking it clicks nothing.
  b = p.ilkine_bak("body", "data-tik", p.ilkini_bul("#ortulu"), "id");
  ASSERT_TRUE(b.sonraki);
  EXPECT_NE(b.sonraki->engel.find("örtüyor"), std::string::npos) << b.sonraki->engel;
  EXPECT_NE(hata_mesaji([&] { p.hazirlanani_tikla(*b.sonraki); }).find("örtüyor"), std::string::npos);
  EXPECT_EQ(oznitelik(p, govde, "data-tik"), "asagida:gercek");
  // One of a document that has gone leaves the look alone.
  const oge eski = p.ilkini_bul("#adres");
  p.git(site.adres("/gorunurluk"), YUKLEME_SURESI);
  b = p.ilkine_bak("#gorunur", "id", eski, "id");
  EXPECT_EQ(b.oznitelik, "gorunur");
  EXPECT_TRUE(b.gorunur);
  EXPECT_FALSE(b.sonraki);
}

using tarayici_surec = tarayici_testi;

TEST_F(tarayici_surec, baslatilamayan_program_acik_hata_verir) {
  auto gecici = std::filesystem::temp_directory_path();
  std::filesystem::path calistirilamaz = gecici / "calistirilamaz";
  std::ofstream(calistirilamaz) << "metin\n";
  // One that says why before it ends, as Chromium does: its last lines
  // come with the message, made safe for the console.
  std::filesystem::path soyleyen = gecici / "soyleyip_olen";
  std::ofstream(soyleyen)
      << "#!/bin/sh\n"
         "for i in 1 2 3 4 5 6; do echo \"satır $i\" >&2; done\n"
         "printf '[1219/050102.345:FATAL:platform_thread_posix.cc(147)] "
         "Check failed: ret == 0. \\033[2J: Kaynak geçici olarak kullanılamıyor (11)\\n' >&2\n"
         "exit 1\n";
  std::filesystem::permissions(soyleyen, std::filesystem::perms::owner_all);
  struct durum {
    std::filesystem::path yol;
    const char* mesajda;
  };
  for (const durum& d :
       {durum{"/yok/chromium", "dosya yok"}, durum{calistirilamaz, "izni yok"},
        durum{"/bin/true", "beklenmedik"},
        durum{soyleyen,
              "beklenmedik şekilde kapandı; tarayıcıyla devam edilemiyor (Chromium'un hata çıktısı: "
              "satır 4 | satır 5 | satır 6 | [1219/050102.345:FATAL:platform_thread_posix.cc(147)] "
              "Check failed: ret == 0. ?[2J: Kaynak geçici olarak kullanılamıyor (11))"}}) {
    auto once = std::chrono::steady_clock::now();
    std::string mesaj = hata_mesaji([&] { s.baslat(d.yol); });
    EXPECT_EQ(mesaj.rfind("Tarayıcı başlatılamadı: ", 0), 0u) << mesaj;
    EXPECT_NE(mesaj.find(d.mesajda), std::string::npos) << mesaj;
    EXPECT_LT(std::chrono::steady_clock::now() - once, tarayici::BASLAMA_ZAMAN_ASIMI) << d.yol;
    EXPECT_EQ(tarayici::ic::surec_kimligi(s), -1);
    EXPECT_EQ(kalan_klasorler(), std::vector<std::string>{});
  }
  std::filesystem::remove(calistirilamaz);
  std::filesystem::remove(soyleyen);
}

TEST_F(tarayici_surec, kapat_her_seyi_kaldirir_ve_yeniden_baslatilabilir) {
  sayfa eski = ac("/liste");
  std::filesystem::path profil = tarayici::ic::profil_klasoru(s);
  int pid = tarayici::ic::surec_kimligi(s);
  ASSERT_TRUE(std::filesystem::is_directory(profil));
  s.kapat();
  EXPECT_EQ(tarayici::ic::surec_kimligi(s), -1);
  EXPECT_FALSE(test_destek::canli_mi(pid));
  EXPECT_FALSE(std::filesystem::exists(profil));
  EXPECT_TRUE(test_destek::cocuklar().empty());
  EXPECT_NE(hata_mesaji([&] { eski.adres(); }).find("açık değil"), std::string::npos);

  sayfa yeni = ac("/liste");
  EXPECT_EQ(yeni.hepsini_bul("a.k").size(), 12u);
  s.durdur();
  s.durdur();
}

TEST_F(tarayici_surec, oldurulen_chromium_sonraki_islemi_hemen_dusurur) {
  sayfa p = ac("/liste");
  oge o = p.ilkini_bul("#etiketli");
  // The loopback server has set SIGPIPE to be ignored process-wide; a
  // program without one has the default, which ends it.
  ::signal(SIGPIPE, SIG_DFL);
  int pid = tarayici::ic::surec_kimligi(s);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // Once it is wholly gone (all its threads; WNOWAIT leaves the reaping to
  // the driver), our next command meets a pipe without a reader: that must
  // be an error, never a SIGPIPE that ends this program.
  siginfo_t bilgi{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &bilgi, WEXITED | WNOWAIT), 0);
  auto once = std::chrono::steady_clock::now();
  std::string mesaj = hata_mesaji([&] { p.hepsini_bul("a"); });
  EXPECT_NE(mesaj.find("beklenmedik şekilde kapandı"), std::string::npos) << mesaj;
  EXPECT_LT(std::chrono::steady_clock::now() - once, tarayici::KOMUT_ZAMAN_ASIMI);
  // Every later operation says the same at once.
  EXPECT_EQ(hata_mesaji([&] { oznitelik(p, o, "href"); }), mesaj);
  EXPECT_EQ(hata_mesaji([&] { s.yeni_sayfa(); }), mesaj);
  EXPECT_NE(hata_mesaji([&] { s.kapat(); }).find("beklenmedik"), std::string::npos);
}

TEST_F(tarayici_surec, donan_chromium_zaman_asimiyla_duser) {
  sayfa p = ac("/liste");
  ASSERT_EQ(::kill(tarayici::ic::surec_kimligi(s), SIGSTOP), 0);
  std::string mesaj = hata_mesaji([&] { p.adres(); });
  EXPECT_NE(mesaj.find("yanıt vermedi"), std::string::npos) << mesaj;
  // No second wait for a browser already known to hang.
  auto once = std::chrono::steady_clock::now();
  EXPECT_EQ(hata_mesaji([&] { p.adres(); }), mesaj);
  EXPECT_LT(std::chrono::steady_clock::now() - once, tarayici::KOMUT_ZAMAN_ASIMI);
  // durdur must end it although it can no longer act on SIGTERM.
}

TEST(tarayici_boru, chromium_yalniz_borulari_ve_bos_aygiti_devralir) {
  // With 3 and 4 free our own pipe ends land on them, where the child needs
  // its ends: they must still reach it. (This test starts no server, so
  // nothing of its own sits there.)
  ::close(3);
  ::close(4);
  // A descriptor of ours without close-on-exec, as an accepted socket is.
  std::filesystem::path miras = std::filesystem::temp_directory_path() / "miras";
  int ilk = ::open(miras.c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(ilk, 0);
  int fd = ::fcntl(ilk, F_DUPFD, 50);  // out of the way of 3 and 4
  ::close(ilk);
  ASSERT_GE(fd, 50);

  surucu s;
  s.baslat(CHROMIUM);
  // Only now: what it opens could otherwise take 3 and 4 before the pipes.
  test_destek::surec_gozcusu gozcu;
  sayfa p = s.yeni_sayfa();
  EXPECT_EQ(p.adres(), "about:blank");
  std::filesystem::path fd_klasoru = "/proc/" + std::to_string(tarayici::ic::surec_kimligi(s)) + "/fd";
  for (const auto& g : std::filesystem::directory_iterator(fd_klasoru)) {
    std::error_code ec;
    EXPECT_NE(std::filesystem::read_symlink(g.path(), ec), miras) << "Chromium devraldı: " << g.path();
  }
  for (const char* standart : {"0", "1"}) {
    EXPECT_EQ(std::filesystem::read_symlink(fd_klasoru / standart), "/dev/null") << standart;
  }
  // Its error output goes to a file of its profile, read back when it dies
  // at start.
  EXPECT_EQ(std::filesystem::read_symlink(fd_klasoru / "2"),
            tarayici::ic::profil_klasoru(s) / tarayici::ic::HATA_CIKTISI);
  ::close(fd);
  std::filesystem::remove(miras);
  kalinti_olmamali(s, gozcu);
}

// A folder of the temporary directory, made for the sweep to look at.
std::filesystem::path klasor_yap(const std::string& ad) {
  std::filesystem::path yol = std::filesystem::temp_directory_path() / ad;
  std::filesystem::create_directory(yol);
  return yol;
}

TEST_F(tarayici_surec, artiklar_yalniz_chromiumu_gitmis_kendi_klasorlerimizse_temizlenir) {
  // A program of ours killed while its browser runs: its Chromium dies with
  // it and leaves the profile and the single-instance folder.
  int boru[2];
  ASSERT_EQ(::pipe(boru), 0);
  pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    ::dup2(boru[1], 1);
    ::execl(TARAYICI_YETIM_YARDIMCISI, TARAYICI_YETIM_YARDIMCISI, CHROMIUM.c_str(), "bekle", nullptr);
    ::_exit(127);
  }
  ::close(boru[1]);
  FILE* cikti = ::fdopen(boru[0], "r");
  int pid = -1;
  char profil_metni[4096] = {0};
  int okunan = std::fscanf(cikti, "%d %4095s", &pid, profil_metni);
  std::fclose(cikti);
  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  ASSERT_EQ(okunan, 2);
  auto son = std::chrono::steady_clock::now() + 20s;
  while (test_destek::canli_mi(pid) && std::chrono::steady_clock::now() < son)
    std::this_thread::sleep_for(20ms);
  ASSERT_FALSE(test_destek::canli_mi(pid));
  const std::filesystem::path olu_profil = profil_metni;
  ASSERT_TRUE(std::filesystem::is_directory(olu_profil));
  ASSERT_EQ(kalan_klasorler().size(), 2u) << "the profile and Chromium's single-instance folder";

  // A browser of ours that runs; folders that are not ours to sweep; one
  // just made for a launch under way, and one left long ago before its
  // Chromium took it.
  sayfa p = ac("/liste");
  const std::filesystem::path canli_profil = tarayici::ic::profil_klasoru(s);
  const std::filesystem::path baskasi = klasor_yap("baska-dorvek-tarayici-x");
  const std::filesystem::path yeni = klasor_yap("dorvek-tarayici-yeni");
  const std::filesystem::path eski = klasor_yap("dorvek-tarayici-eski");
  std::filesystem::last_write_time(eski, std::filesystem::file_time_type::clock::now() - 1h);
  // Locks that name a live process of this machine, and a dead one.
  char makine[256] = {0};
  ::gethostname(makine, sizeof makine - 1);
  const std::filesystem::path kilitli = klasor_yap("dorvek-tarayici-kilitli");
  std::filesystem::create_symlink(std::string(makine) + "-" + std::to_string(::getpid()),
                                  kilitli / "SingletonLock");
  const std::filesystem::path bitmis = klasor_yap("dorvek-tarayici-bitmis");
  std::filesystem::create_symlink(std::string(makine) + "-" + std::to_string(pid), bitmis / "SingletonLock");
  // Windows Chromium's lockfile, left behind and held by nobody (nothing
  // holds a file against removal here): gone at once, however fresh.
  const std::filesystem::path birakilmis = klasor_yap("dorvek-tarayici-birakilmis");
  std::ofstream(birakilmis / "lockfile").put('x');

  tarayici::artiklari_temizle();

  EXPECT_FALSE(std::filesystem::exists(olu_profil));
  EXPECT_FALSE(std::filesystem::exists(eski));
  EXPECT_FALSE(std::filesystem::exists(bitmis));
  EXPECT_FALSE(std::filesystem::exists(birakilmis));
  for (const auto& kalan : {canli_profil, baskasi, yeni, kilitli})
    EXPECT_TRUE(std::filesystem::exists(kalan)) << kalan;
  // The running browser has lost nothing.
  EXPECT_EQ(p.hepsini_bul("a.k").size(), 12u);
  EXPECT_TRUE(std::filesystem::exists(tarayici::ic::tekillik_klasoru(canli_profil)));
  for (const auto& k : {baskasi, yeni, kilitli}) std::filesystem::remove_all(k);
}

// A shell started on `profil` as Chromium starts its helpers, running
// `betik` with the profile as $1, in a process group of its own.
pid_t profilde_calisan(const std::filesystem::path& profil, const char* betik) {
  // Chromium's helpers write their title over their arguments: one, its
  // words parted by spaces.
  const std::string yol = profil.string(), baslik = "--type=utility --user-data-dir=" + yol + " --lang=tr";
  const pid_t p = ::fork();
  if (p == 0) {
    ::setpgid(0, 0);  // killed with what it starts
    ::execl("/bin/sh", "sh", "-c", betik, "sh", yol.c_str(), baslik.c_str(), nullptr);
    ::_exit(127);
  }
  return p;
}

TEST(tarayici_artiklar, gitmis_chromiumun_yardimcilari_beklenir_baslayan_birakilir) {
  char makine[256] = {0};
  ::gethostname(makine, sizeof makine - 1);
  const pid_t olu = ::fork();
  if (olu == 0) ::_exit(0);
  ASSERT_GT(olu, 0);
  ASSERT_EQ(::waitpid(olu, nullptr, 0), olu);
  // A killed browser's helper that writes into its profile a moment later,
  // on its way out, as the network service writes the disk cache's index.
  const std::filesystem::path bitmis = klasor_yap("dorvek-tarayici-yardimcili");
  std::filesystem::create_symlink(std::string(makine) + "-" + std::to_string(olu), bitmis / "SingletonLock");
  const pid_t yardimci = profilde_calisan(bitmis, "sleep 0.5; mkdir -p \"$1/Default/Cache/index-dir\"");
  // A profile made long ago that a process still runs on: a launch that
  // has not yet taken it.
  const std::filesystem::path baslayan = klasor_yap("dorvek-tarayici-baslayan");
  std::filesystem::last_write_time(baslayan, std::filesystem::file_time_type::clock::now() - 1h);
  const pid_t baslatan = profilde_calisan(baslayan, "sleep 30");
  ASSERT_GT(yardimci, 0);
  ASSERT_GT(baslatan, 0);
  // Both run with their arguments once they have called exec.
  auto exec_etti = [](pid_t p, const std::filesystem::path& profil) {
    std::ifstream f("/proc/" + std::to_string(p) + "/cmdline");
    const std::string satir((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return satir.find("--user-data-dir=" + profil.string()) != std::string::npos;
  };
  for (auto son = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < son;) {
    if (exec_etti(yardimci, bitmis) && exec_etti(baslatan, baslayan)) break;
    std::this_thread::sleep_for(5ms);
  }

  tarayici::artiklari_temizle();
  EXPECT_FALSE(test_destek::canli_mi(yardimci)) << "the sweep did not wait for the helper";
  ASSERT_EQ(::waitpid(yardimci, nullptr, 0), yardimci);
  EXPECT_FALSE(std::filesystem::exists(bitmis));
  EXPECT_TRUE(std::filesystem::exists(baslayan));

  ::kill(-baslatan, SIGKILL);
  ASSERT_EQ(::waitpid(baslatan, nullptr, 0), baslatan);
  tarayici::artiklari_temizle();
  EXPECT_FALSE(std::filesystem::exists(baslayan));
}

// The TMPDIR a process of ours finds in its environment at start.
std::string ortamdaki_tmpdir(int pid) {
  std::ifstream dosya("/proc/" + std::to_string(pid) + "/environ");
  for (std::string satir; std::getline(dosya, satir, '\0');) {
    if (satir.starts_with("TMPDIR=")) return satir.substr(7);
  }
  return "(yok)";
}

TEST(tarayici_gecici_klasor, bozuk_tmpdir_chromiuma_gecmez) {
  // The test environment above gives every test a TMPDIR of its own.
  const char* onceki = std::getenv("TMPDIR");
  ASSERT_NE(onceki, nullptr);
  const std::string eski = onceki;
  std::filesystem::path dosya = std::filesystem::path(eski) / "dosya";
  std::ofstream(dosya) << "klasör değil\n";
  for (const std::filesystem::path& bozuk : {std::filesystem::path(eski) / "yok", dosya}) {
    SCOPED_TRACE(bozuk);
    ::setenv("TMPDIR", bozuk.c_str(), 1);
    {
      // Made after the change: its thread reads TMPDIR too.
      test_destek::surec_gozcusu gozcu;
      surucu s;
      s.baslat(CHROMIUM);
      sayfa p = s.yeni_sayfa();
      p.git("data:text/html,<p id=x>x</p>", YUKLEME_SURESI);
      EXPECT_EQ(p.hepsini_bul("#x").size(), 1u);
      std::filesystem::path profil = tarayici::ic::profil_klasoru(s);
      EXPECT_EQ(ortamdaki_tmpdir(tarayici::ic::surec_kimligi(s)), profil.parent_path().string());
      EXPECT_NE(profil.parent_path(), bozuk);
      s.durdur();
      EXPECT_FALSE(std::filesystem::exists(profil));
      EXPECT_EQ(gozcu.kalintilar(), std::vector<std::string>{});
    }
    ::setenv("TMPDIR", eski.c_str(), 1);
  }
  std::filesystem::remove(dosya);
}

TEST(tarayici_yetim, ebeveyni_hemen_bitince_chromium_da_biter) {
  std::string komut = std::string(TARAYICI_YETIM_YARDIMCISI) + " " + CHROMIUM.string();
  FILE* cikti = ::popen(komut.c_str(), "r");
  ASSERT_NE(cikti, nullptr);
  int pid = -1;
  char profil[4096] = {0};
  int okunan = std::fscanf(cikti, "%d %4095s", &pid, profil);
  ::pclose(cikti);
  ASSERT_EQ(okunan, 2);
  ASSERT_GT(pid, 0);

  auto son = std::chrono::steady_clock::now() + 20s;
  while (test_destek::canli_mi(pid) && std::chrono::steady_clock::now() < son)
    std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(test_destek::canli_mi(pid)) << "Chromium " << pid << " programdan uzun yaşadı";
  // A program that ends at once cannot remove its profile directory, and
  // Chromium does not remove it either; that is accepted.
  std::error_code ec;
  if (std::filesystem::exists(profil)) {
    RecordProperty("kalan_profil", profil);
    std::filesystem::remove_all(profil, ec);
  }
}

}  // namespace

// The operations of one page, each a few DevTools commands and, where the
// page itself must be asked, a small JavaScript function run in it.
#include <algorithm>
#include <set>
#include <utility>

#include "tarayici/tarayici.hpp"
#include "tarayici/tarayici_ic.hpp"

namespace tarayici {
namespace {

using ic::alan;
using ic::json;
using ic::metin_alani;
using ic::saat;
using platform::hata;

// How often a two-step look at the page starts again because a navigation
// replaced the document between the steps.
constexpr int BELGE_DEGISIMI_DENEMESI = 3;

// Brings the element into view and finds the point a user would click: the
// centre of its first box, clipped to the window, provided the element
// itself (or something inside it) is what is shown there.
// Given an attribute's name, it reads that attribute first.
constexpr const char* TIKLAMA_NOKTASI = R"js(function(ad) {
  const deger = typeof ad === 'string' ? this.getAttribute(ad) : null;
  if (!this.isConnected) return {durum: 'kopuk'};
  const stil = getComputedStyle(this);
  if (stil.visibility === 'hidden' || stil.visibility === 'collapse') return {durum: 'gizli'};
  this.scrollIntoView({block: 'center', inline: 'center', behavior: 'instant'});
  const kutular = Array.from(this.getClientRects()).filter(k => k.width > 0 && k.height > 0);
  if (kutular.length === 0) return {durum: 'kutusuz'};
  const k = kutular[0];
  const sol = Math.max(k.left, 0), sag = Math.min(k.right, window.innerWidth);
  const ust = Math.max(k.top, 0), alt = Math.min(k.bottom, window.innerHeight);
  if (sag <= sol || alt <= ust) return {durum: 'disarida'};
  const x = (sol + sag) / 2, y = (ust + alt) / 2;
  const isabet = document.elementFromPoint(x, y);
  if (!isabet || !this.contains(isabet)) {
    return {durum: 'ortulu', ortu: isabet ? isabet.outerHTML.slice(0, 80) : ''};
  }
  return {durum: 'tamam', x: x, y: y, deger: deger};
})js";

constexpr const char* GORUNURLUK = R"js(function() {
  if (!this.isConnected) return false;
  const k = this.getBoundingClientRect();
  if (k.width <= 0 || k.height <= 0) return false;
  const v = getComputedStyle(this).visibility;
  return v !== 'hidden' && v !== 'collapse';
})js";

constexpr const char* OZNITELIK = "function(ad) { return this.getAttribute(ad); }";

// Called on the first of the elements, which come as the arguments after
// the name.
constexpr const char* OZNITELIKLER =
    "function(ad, ...ogeler) { return ogeler.map(o => o.getAttribute(ad)); }";

// An attribute as oznitelik gives it.
std::optional<std::string> oznitelik_degeri(const json& deger) {
  if (!deger.is_string()) return std::nullopt;
  return deger.get<std::string>();
}

// A JavaScript string literal holding exactly `s` (JSON strings are valid
// JavaScript).
std::string js_metni(const std::string& s) { return ic::metne_cevir(json(s)); }

// The result of a Runtime.evaluate or Runtime.callFunctionOn; when the
// script threw, throws `on` + what it threw (its first line) + `son`.
const json& betik_sonucu(const json& yanit, const std::string& on, const std::string& son = "") {
  const json& ayrinti = alan(yanit, "exceptionDetails");
  if (ayrinti.is_null()) return alan(yanit, "result");
  std::string neden = metin_alani(alan(ayrinti, "exception"), "description");
  if (!neden.empty()) {
    neden = neden.substr(0, neden.find('\n'));
  } else {
    neden = metin_alani(ayrinti, "text");
    if (neden.empty()) neden = "bilinmeyen hata";
  }
  throw hata(on + neden + son);
}

// A load that has not ended in time is stopped, so that it does not go on
// under the next operation; then the time-out is reported as `mesaj`.
[[noreturn]] void yuklemeyi_durdur(ic::baglanti& bag, const std::string& oturum, const std::string& mesaj) {
  try {
    bag.komut("Page.stopLoading", {}, oturum);
  } catch (const hata&) {
    // The time-out is what the caller must hear about.
  }
  throw yukleme_zaman_asimi(mesaj);
}

// Runs `fonksiyon` in the page with the element as `this` and returns the
// value it gives.
json ogede_calistir(ic::baglanti& bag, const std::string& oturum, const oge& o, const char* fonksiyon,
                    json argumanlar = json::array()) {
  json yanit;
  try {
    yanit = bag.komut("Runtime.callFunctionOn",
                      {{"objectId", o.nesne_kimligi},
                       {"functionDeclaration", fonksiyon},
                       {"arguments", std::move(argumanlar)},
                       {"returnByValue", true}},
                      oturum);
  } catch (const ic::komut_hatasi& h) {
    // Typically the page has moved to another document since the element
    // was found.
    throw hata(std::string("Öğeye ulaşılamadı: ") + h.what());
  }
  return alan(betik_sonucu(yanit, "Öğe üzerinde betik hatası: "), "value");
}

// Chromium sends binary data (a screenshot) in base64.
std::string base64_coz(const std::string& metin) {
  std::string cikti;
  unsigned deger = 0;
  int bit = 0;
  for (unsigned char c : metin) {
    int d = c >= 'A' && c <= 'Z'   ? c - 'A'
            : c >= 'a' && c <= 'z' ? c - 'a' + 26
            : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+'             ? 62
            : c == '/'             ? 63
                                   : -1;
    if (d < 0) continue;  // padding
    deger = (deger << 6) | static_cast<unsigned>(d);
    bit += 6;
    if (bit >= 8) {
      bit -= 8;
      cikti.push_back(static_cast<char>((deger >> bit) & 0xFF));
    }
  }
  return cikti;
}

// What TIKLAMA_NOKTASI said of an element, as a click made ready.
tiklama tiklamaya_cevir(const json& nokta) {
  tiklama t;
  t.oznitelik = oznitelik_degeri(alan(nokta, "deger"));
  const std::string durum = metin_alani(nokta, "durum");
  const json &x = alan(nokta, "x"), &y = alan(nokta, "y");
  if (durum == "kopuk") {
    t.engel = "Öğe artık sayfada değil, tıklanamadı";
  } else if (durum == "gizli") {
    t.engel = "Öğe gizli (visibility: hidden), tıklanamadı";
  } else if (durum == "kutusuz") {
    t.engel = "Öğenin görünen bir kutusu yok, tıklanamadı";
  } else if (durum == "disarida") {
    t.engel = "Öğe görünür alana getirilemedi, tıklanamadı";
  } else if (durum == "ortulu") {
    t.engel = "Öğenin üstünü başka bir öğe örtüyor, tıklanamadı: " + metin_alani(nokta, "ortu");
  } else if (durum != "tamam" || !x.is_number() || !y.is_number()) {
    t.engel = "Tıklama noktası bulunamadı";
  } else {
    t.x = x.get<double>();
    t.y = y.get<double>();
  }
  return t;
}

// Presses and releases the left button where `t` says. No move of the mouse
// before: the press itself is hit-tested at its point, and a move is held
// for the page's next frame before it is answered.
void bas_birak(ic::baglanti& bag, const std::string& oturum, const tiklama& t) {
  if (!t.engel.empty()) throw hata(t.engel);
  // The page handles the two in the order sent; waiting for one reply
  // before sending the other would only add a round trip.
  bag.komutlar({{"Input.dispatchMouseEvent",
                 {{"type", "mousePressed"},
                  {"x", t.x},
                  {"y", t.y},
                  {"button", "left"},
                  {"buttons", 1},
                  {"clickCount", 1}}},
                {"Input.dispatchMouseEvent",
                 {{"type", "mouseReleased"},
                  {"x", t.x},
                  {"y", t.y},
                  {"button", "left"},
                  {"buttons", 0},
                  {"clickCount", 1}}}},
               oturum);
}

// The look of ilkine_bak from its value in the page.
bakis bakisa_cevir(const json& deger) {
  bakis b;
  b.adres = metin_alani(deger, "adres");
  b.bulundu = alan(deger, "bulundu").is_boolean() && alan(deger, "bulundu").get<bool>();
  b.gorunur = alan(deger, "gorunur").is_boolean() && alan(deger, "gorunur").get<bool>();
  b.oznitelik = oznitelik_degeri(alan(deger, "deger"));
  return b;
}

// The look's expression, on the match as `o` and with `ad` (a JavaScript
// expression) as the attribute's name.
std::string bakis_ifadesi(const std::string& ad) {
  return "{adres: location.href, bulundu: o !== null, gorunur: o !== null && (" + std::string(GORUNURLUK) +
         ").call(o), deger: o === null ? null : o.getAttribute(" + ad + ")}";
}

}  // namespace

// Every operation but yuklenmeyi_bekle begins with islem_basladi: the
// events it reads before anything is sent belong to what came earlier.

void sayfa::git(const std::string& adres, std::chrono::milliseconds zaman_asimi) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  auto son = saat::now() + zaman_asimi;
  // Events of the page's earlier documents say nothing about this load.
  bag.olaylari_unut(oturum_);
  try {
    // The reply comes once the server has answered and the new document is
    // committed, so a server that never answers holds it: it shares the
    // navigation's deadline.
    json yanit = bag.yanit_bekle(bag.gonder("Page.navigate", {{"url", adres}}, oturum_, son), "Page.navigate",
                                 oturum_, son);
    std::string hata_metni = metin_alani(yanit, "errorText");
    if (!hata_metni.empty()) throw hata("Sayfa açılamadı: " + adres + " (" + hata_metni + ")");
    // A move within the same document has no load of its own.
    std::string yukleyici = metin_alani(yanit, "loaderId");
    if (yukleyici.empty()) return;
    // The load event names no document, so it counts only after the main
    // frame has committed this navigation's document (a redirect keeps the
    // loader).
    bool islendi = false;
    auto yuklendi = [&](const json& olay) {
      const std::string yontem = metin_alani(olay, "method");
      if (yontem == "Page.frameNavigated") {
        const json& cerceve = alan(alan(olay, "params"), "frame");
        if (alan(cerceve, "parentId").is_null() && metin_alani(cerceve, "loaderId") == yukleyici)
          islendi = true;
        return false;
      }
      return islendi && yontem == "Page.loadEventFired";
    };
    bag.olay_bekle(oturum_, 0, yuklendi, "Page.loadEventFired", son);
  } catch (const ic::zaman_asimi_hatasi&) {
    yuklemeyi_durdur(
        bag, oturum_,
        "Sayfa yüklenirken zaman aşımı (" + std::to_string(zaman_asimi.count()) + " ms): " + adres);
  }
}

std::vector<oge> sayfa::hepsini_bul(const std::string& css) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  std::string dizi;
  json ozellikler;
  // The matches are gathered into an array in one evaluation and read in a
  // second step. When a navigation replaces the document in between, the
  // array is gone; the new document is then what the page holds.
  for (int deneme = 1;; ++deneme) {
    json yanit =
        bag.komut("Runtime.evaluate",
                  {{"expression", "Array.from(document.querySelectorAll(" + js_metni(css) + "))"}}, oturum_);
    dizi = metin_alani(betik_sonucu(yanit, "Seçici kullanılamadı: " + css + " (", ")"), "objectId");
    if (dizi.empty()) throw hata("Seçici kullanılamadı: " + css);
    try {
      ozellikler = bag.komut("Runtime.getProperties", {{"objectId", dizi}, {"ownProperties", true}}, oturum_);
      break;
    } catch (const ic::komut_hatasi&) {
      if (deneme == BELGE_DEGISIMI_DENEMESI) throw;
    }
  }
  // The array itself is not needed any more; its reply is of no interest.
  bag.gonder("Runtime.releaseObject", {{"objectId", dizi}}, oturum_, saat::now() + KOMUT_ZAMAN_ASIMI);

  std::vector<std::pair<unsigned long, oge>> sirali;
  const json& liste = alan(ozellikler, "result");
  for (const json& o : liste.is_array() ? liste : json::array()) {
    // Besides the indexes the array has "length" and the like.
    std::string ad = metin_alani(o, "name");
    if (ad.empty() || ad.size() > 9 ||
        !std::all_of(ad.begin(), ad.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    std::string kimlik = metin_alani(alan(o, "value"), "objectId");
    if (!kimlik.empty()) sirali.emplace_back(std::stoul(ad), oge{kimlik});
  }
  std::sort(sirali.begin(), sirali.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<oge> ogeler;
  ogeler.reserve(sirali.size());
  for (auto& [sira, o] : sirali) ogeler.push_back(std::move(o));
  return ogeler;
}

oge sayfa::ilkini_bul(const std::string& css) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  json yanit = bag.komut("Runtime.evaluate",
                         {{"expression", "document.querySelector(" + js_metni(css) + ")"}}, oturum_);
  std::string kimlik =
      metin_alani(betik_sonucu(yanit, "Seçici kullanılamadı: " + css + " (", ")"), "objectId");
  if (kimlik.empty()) throw hata("Sayfada eşleşen öğe yok: " + css);
  return oge{kimlik};
}

std::optional<std::string> sayfa::oznitelik(const oge& o, const std::string& ad) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  return oznitelik_degeri(ogede_calistir(bag, oturum_, o, OZNITELIK, json::array({{{"value", ad}}})));
}

void sayfa::tikla(const oge& o) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  bas_birak(bag, oturum_, tiklamaya_cevir(ogede_calistir(bag, oturum_, o, TIKLAMA_NOKTASI)));
}

std::optional<std::string> sayfa::okuyup_tikla(const oge& o, const std::string& ad) {
  tiklama t = tiklamaya_hazirla(o, ad);
  hazirlanani_tikla(t);
  return t.oznitelik;
}

tiklama sayfa::tiklamaya_hazirla(const oge& o, const std::string& ad) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  return tiklamaya_cevir(ogede_calistir(bag, oturum_, o, TIKLAMA_NOKTASI, json::array({{{"value", ad}}})));
}

void sayfa::hazirlanani_tikla(const tiklama& t) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  bas_birak(bag, oturum_, t);
}

std::vector<std::optional<std::string>> sayfa::oznitelikler(const std::vector<oge>& ogeler,
                                                            const std::string& ad) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  std::vector<std::optional<std::string>> degerler;
  if (ogeler.empty()) return degerler;
  json argumanlar = json::array({{{"value", ad}}});
  for (const oge& o : ogeler) argumanlar.push_back({{"objectId", o.nesne_kimligi}});
  json liste = ogede_calistir(bag, oturum_, ogeler.front(), OZNITELIKLER, std::move(argumanlar));
  if (!liste.is_array() || liste.size() != ogeler.size()) throw hata("Öğelerin öznitelikleri okunamadı");
  for (const json& deger : liste) degerler.push_back(oznitelik_degeri(deger));
  return degerler;
}

bakis sayfa::ilkine_bak(const std::string& css, const std::string& ad) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  const std::string ifade = "(() => { const o = document.querySelector(" + js_metni(css) + "); return " +
                            bakis_ifadesi(js_metni(ad)) + "; })()";
  json yanit = bag.komut("Runtime.evaluate", {{"expression", ifade}, {"returnByValue", true}}, oturum_);
  return bakisa_cevir(alan(betik_sonucu(yanit, "Seçici kullanılamadı: " + css + " (", ")"), "value"));
}

bakis sayfa::ilkine_bak(const std::string& css, const std::string& ad, const oge& sonraki,
                        const std::string& sonraki_ad) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  // The look first, then the next element is scrolled to: what the look
  // sees is the page as the previous click left it.
  const std::string fonksiyon =
      "function(css, ad, sonraki_ad) { const o = document.querySelector(css); "
      "const b = " +
      bakis_ifadesi("ad") + "; b.sonraki = (" + TIKLAMA_NOKTASI + ").call(this, sonraki_ad); return b; }";
  json yanit;
  try {
    yanit =
        bag.komut("Runtime.callFunctionOn",
                  {{"objectId", sonraki.nesne_kimligi},
                   {"functionDeclaration", fonksiyon},
                   {"arguments", json::array({{{"value", css}}, {{"value", ad}}, {{"value", sonraki_ad}}})},
                   {"returnByValue", true}},
                  oturum_);
  } catch (const ic::komut_hatasi&) {
    // The next element has gone with its document: the look alone.
    return ilkine_bak(css, ad);
  }
  const json& deger = alan(betik_sonucu(yanit, "Seçici kullanılamadı: " + css + " (", ")"), "value");
  bakis b = bakisa_cevir(deger);
  b.sonraki = tiklamaya_cevir(alan(deger, "sonraki"));
  return b;
}

void sayfa::yuklenmeyi_bekle(std::chrono::milliseconds zaman_asimi) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  auto son = saat::now() + zaman_asimi;
  // Only what the page has reported since its previous operation began: a
  // document loaded before that is the one the caller already had. The
  // navigation's start names its loader, so a document whose navigation was
  // already under way then does not count either, although it commits later.
  std::set<std::string> baslayanlar;
  bool yeni_belge = false;
  std::string ulasilamayan;
  auto yuklendi = [&](const json& olay) {
    const std::string yontem = metin_alani(olay, "method");
    const json& parametre = alan(olay, "params");
    if (yontem == "Page.frameStartedNavigating") {
      baslayanlar.insert(metin_alani(parametre, "loaderId"));
    } else if (yontem == "Page.frameNavigated") {
      const json& cerceve = alan(parametre, "frame");
      if (!alan(cerceve, "parentId").is_null()) return false;
      // Each new document of the top frame replaces the one before it.
      yeni_belge = baslayanlar.contains(metin_alani(cerceve, "loaderId"));
      // A failed load commits Chromium's error page instead.
      ulasilamayan = metin_alani(cerceve, "unreachableUrl");
      return yeni_belge && !ulasilamayan.empty();
    }
    return yeni_belge && yontem == "Page.loadEventFired";
  };
  try {
    // The event that ends the wait is used up, so it cannot end another.
    bag.olay_bekle(oturum_, bag.islem_basi(oturum_), yuklendi, "Page.loadEventFired", son);
  } catch (const ic::zaman_asimi_hatasi&) {
    yuklemeyi_durdur(
        bag, oturum_,
        "Sayfanın yüklenmesi beklenirken zaman aşımı (" + std::to_string(zaman_asimi.count()) + " ms)");
  }
  if (!ulasilamayan.empty()) throw hata("Sayfa açılamadı: " + ulasilamayan);
}

bool sayfa::gorunur_mu(const oge& o) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  json deger = ogede_calistir(bag, oturum_, o, GORUNURLUK);
  return deger.is_boolean() && deger.get<bool>();
}

std::string sayfa::adres() {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  json yanit =
      bag.komut("Runtime.evaluate", {{"expression", "location.href"}, {"returnByValue", true}}, oturum_);
  return metin_alani(betik_sonucu(yanit, "Sayfanın adresi okunamadı: "), "value");
}

std::string sayfa::degerlendir(const std::string& ifade) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  json yanit = bag.komut("Runtime.evaluate",
                         {{"expression", ifade}, {"returnByValue", true}, {"awaitPromise", true}}, oturum_);
  return ic::metne_cevir(alan(betik_sonucu(yanit, "Sayfada betik hatası: "), "value"));
}

std::string sayfa::ekran_goruntusu(int genislik) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  bag.komut("Emulation.setDeviceMetricsOverride",
            {{"width", genislik}, {"height", 800}, {"deviceScaleFactor", 1}, {"mobile", false}}, oturum_);
  // The height follows the width: text wraps differently in another window.
  json olcu = bag.komut(
      "Runtime.evaluate",
      {{"expression", "Math.ceil(document.documentElement.scrollHeight)"}, {"returnByValue", true}}, oturum_);
  const json& yukseklik = alan(alan(olcu, "result"), "value");
  int boy = yukseklik.is_number_integer() ? std::max(1, yukseklik.get<int>()) : 800;
  json resim = bag.komut("Page.captureScreenshot",
                         {{"format", "png"},
                          {"captureBeyondViewport", true},
                          {"clip", {{"x", 0}, {"y", 0}, {"width", genislik}, {"height", boy}, {"scale", 1}}}},
                         oturum_);
  return base64_coz(metin_alani(resim, "data"));
}

bool sayfa::yanit_veriyor_mu() const {
  const auto& g = *sahip_->ic_;
  if (!g.surec || !g.bag) return false;
  try {
    g.bag->kullanilabilir_olmali(oturum_);
    return true;
  } catch (const hata&) {
    return false;
  }
}

std::string sayfa::komut(const std::string& yontem, const std::string& parametreler) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  json parametre = json::parse(parametreler, nullptr, false);
  if (parametre.is_discarded() || !parametre.is_object())
    throw hata("Komutun parametreleri JSON nesnesi değil");
  return ic::metne_cevir(bag.komut(yontem, parametre, oturum_));
}

}  // namespace tarayici

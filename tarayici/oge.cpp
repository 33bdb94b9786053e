// What can be done with the elements of a page: find them, read their
// attributes, look at the first match, and click them as a user would.
#include <algorithm>
#include <utility>

#include "tarayici/betik.hpp"
#include "tarayici/tarayici.hpp"
#include "tarayici/tarayici_ic.hpp"

namespace tarayici {
namespace {

using ic::alan;
using ic::betik_sonucu;
using ic::js_metni;
using ic::json;
using ic::metin_alani;
using ic::ogede_calistir;
using ic::oznitelik_degeri;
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

// Called on the first of the elements, which come as the arguments after
// the name.
constexpr const char* OZNITELIKLER =
    "function(ad, ...ogeler) { return ogeler.map(o => o.getAttribute(ad)); }";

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

void sayfa::tikla(const oge& o) {
  auto& bag = sahip_->ic_->baglanti(oturum_);
  bag.islem_basladi(oturum_);
  bas_birak(bag, oturum_, tiklamaya_cevir(ogede_calistir(bag, oturum_, o, TIKLAMA_NOKTASI)));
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

}  // namespace tarayici

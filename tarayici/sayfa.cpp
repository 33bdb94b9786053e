// The operations of one page as a whole: loading it and waiting for its
// loads, its address, scripts and screenshots. Its elements are oge.cpp's.
#include <algorithm>
#include <set>
#include <utility>

#include "tarayici/betik.hpp"
#include "tarayici/tarayici.hpp"
#include "tarayici/tarayici_ic.hpp"

namespace tarayici {
namespace {

using ic::alan;
using ic::betik_sonucu;
using ic::json;
using ic::metin_alani;
using ic::saat;
using platform::hata;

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

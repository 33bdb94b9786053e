// The driver itself: launching and ending Chromium around the connection.
// The rooms it is built of: baglanti (the DevTools messages), iz (their
// trace), baslatma (the command line and the face shown to sites), profil
// (the profile directory), sayfa.cpp (what a page can be asked to do),
// oge.cpp (what its elements can), betik (the scripts both run in it).
#include "tarayici/tarayici.hpp"

#include <algorithm>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/alt_surec.hpp"
#include "platform/gecici_klasor.hpp"
#include "platform/hata.hpp"
#include "platform/konsol.hpp"
#include "platform/surecler.hpp"
#include "platform/yetki.hpp"
#include "platform/yol.hpp"
#include "tarayici/baslatma.hpp"
#include "tarayici/profil.hpp"
#include "tarayici/tarayici_ic.hpp"

namespace tarayici {

using ic::json;
using ic::metin_alani;
using ic::saat;
using platform::hata;

namespace ic {

int surec_kimligi(const surucu& s) {
  const auto& g = erisim::govde(s);
  return g.surec ? g.surec->kimlik() : -1;
}

std::filesystem::path profil_klasoru(const surucu& s) { return erisim::govde(s).profil; }

}  // namespace ic

namespace {

// How much of that output a failed start repeats: its last lines, each
// bounded, enough for Chromium's own "FATAL" or "ERROR" line and its cause.
constexpr std::size_t SON_SATIR_SAYISI = 4;
constexpr std::size_t SATIR_SINIRI = 300;
constexpr std::streamoff OKUNAN_SON = 16384;

// The last lines Chromium wrote to its standard error, but for those of its
// crash reporter, made safe for the console and joined by " | "; empty when
// it wrote nothing else.
std::string son_satirlar(const std::filesystem::path& dosya) {
  std::ifstream f(dosya, std::ios::binary | std::ios::ate);
  if (!f) return "";
  const std::streamoff boy = f.tellg();
  const std::streamoff bas = std::max<std::streamoff>(0, boy - OKUNAN_SON);
  f.seekg(bas);
  std::string metin(static_cast<std::size_t>(boy - bas), '\0');
  f.read(metin.data(), static_cast<std::streamsize>(metin.size()));
  metin.resize(static_cast<std::size_t>(f.gcount()));
  if (bas > 0) metin.erase(0, std::min(metin.size(), metin.find('\n') + 1));  // a cut first line
  std::vector<std::string> satirlar;
  for (size_t i = 0; i < metin.size();) {
    size_t son = std::min(metin.find('\n', i), metin.size());
    std::string satir = metin.substr(i, son - i);
    if (!satir.empty() && satir.back() == '\r') satir.pop_back();
    // After a crash, Chromium's crash reporter writes its own lines about
    // taking the snapshot; the cause is in the lines before them.
    if (!satir.empty() && satir.find("third_party/crashpad/") == std::string::npos)
      satirlar.push_back(satir.substr(0, SATIR_SINIRI));
    i = son + 1;
  }
  std::string sonuc;
  const size_t ilk = satirlar.size() > SON_SATIR_SAYISI ? satirlar.size() - SON_SATIR_SAYISI : 0;
  for (size_t i = ilk; i < satirlar.size(); ++i) sonuc += (sonuc.empty() ? "" : " | ") + satirlar[i];
  return platform::konsol_guvenli(sonuc);
}

}  // namespace

void artiklari_temizle() {
  try {
    ic::artiklari_temizle(platform::sistem_gecici_klasoru());
  } catch (const std::exception&) {
    // What cannot be swept now is tried again by the next sweep.
  }
}

void surucu::govde::temizle(std::chrono::milliseconds muhlet) {
  ilk_sekme.clear();
  if (iz && surec) iz->not_dus("Chromium kapatılıyor");
  bag.reset();
  boru.reset();
  if (surec) {
    // Its helpers are known by their parents only while it runs.
    const std::vector<platform::surec_kaydi> yardimcilar =
        surec->kimlik() > 0 ? platform::torunlari_bul(surec->kimlik()) : std::vector<platform::surec_kaydi>{};
    surec->sonlandir(muhlet);
    surec.reset();
    platform::bitmelerini_bekle(yardimcilar, saat::now() + muhlet);
  }
  if (profil.empty()) return;
  ic::profili_sil(profil);
  profil.clear();
}

void surucu::govde::temizlemeyi_dene() {
  try {
    temizle();
  } catch (const hata&) {
  }
}

surucu::surucu() : ic_(std::make_unique<govde>()) {}

surucu::~surucu() {
  try {
    durdur();
  } catch (...) {
    // A destructor has nobody to report to; durdur has done what it could.
  }
}

void surucu::baslat(const std::filesystem::path& yurutulebilir) {
  auto& g = *ic_;
  if (g.surec) throw hata("Tarayıcı zaten çalışıyor");
  g.temizle();  // a profile directory left from an earlier failed removal
  try {
    g.profil = ic::profil_olustur();
    // PR_SET_PDEATHSIG ties Chromium to the thread that starts it here, not
    // to the process: a search runs on a server worker thread that lives as
    // long as the process, so this is the program's lifetime.
    //
    // Chromium is given the temporary folder that the profile was made in:
    // one it inherited that is missing or no folder would end it at once.
    g.surec =
        std::make_unique<platform::alt_surec>(yurutulebilir, ic::bayraklar(g.profil, platform::yonetici_mi()),
                                              g.profil.parent_path(), g.profil / ic::HATA_CIKTISI);
    g.boru = std::make_unique<ic::surec_borusu>(*g.surec);
    g.bag = std::make_unique<ic::baglanti>(*g.boru, KOMUT_ZAMAN_ASIMI);
    if (g.iz) {
      g.iz->not_dus("Chromium başlatıldı: " + platform::yol_metni(yurutulebilir));
      g.bag->izle(g.iz.get());
    }
    auto son = saat::now() + BASLAMA_ZAMAN_ASIMI;
    // The tab it opens at launch is asked for at once: a first page made by
    // opening another would cost a renderer more.
    std::vector<json> yanitlar = g.bag->yanitlari_bekle(
        {g.bag->gonder("Browser.getVersion", {}, "", son), g.bag->gonder("Target.getTargets", {}, "", son)},
        {"Browser.getVersion", "Target.getTargets"}, "", son);
    const json& surum = yanitlar[0];
    const json& hedefler = ic::alan(yanitlar[1], "targetInfos");
    for (const json& h : hedefler.is_array() ? hedefler : json::array()) {
      if (metin_alani(h, "type") == "page" && metin_alani(h, "url") == "about:blank") {
        g.ilk_sekme = metin_alani(h, "targetId");
        break;
      }
    }
    g.kullanici_araci = ic::normal_kullanici_araci(metin_alani(surum, "userAgent"));
    g.ipuclari = ic::istemci_ipuclari(metin_alani(surum, "product"), g.kullanici_araci);
  } catch (const hata& h) {
    // What Chromium itself said, read before its profile goes: why it
    // ended or does not answer.
    const std::string cikti = g.profil.empty() ? "" : son_satirlar(g.profil / ic::HATA_CIKTISI);
    g.temizlemeyi_dene();
    throw hata(std::string("Tarayıcı başlatılamadı: ") + h.what() +
               (cikti.empty() ? "" : " (Chromium'un hata çıktısı: " + cikti + ")"));
  } catch (...) {
    g.temizlemeyi_dene();
    throw;
  }
}

void surucu::izle(const std::filesystem::path& dosya, const std::string& baslik) {
  auto& g = *ic_;
  if (g.bag) g.bag->izle(nullptr);
  g.iz = std::make_unique<ic::iz>(dosya, baslik);
  if (g.bag) g.bag->izle(g.iz.get());
}

sayfa surucu::yeni_sayfa() {
  auto& bag = ic_->baglanti();
  // A page's first commands wait for its renderer to start, which on a
  // busy machine takes as long as the browser's own start (measured: well
  // past the command time with thirty Chromiums starting on two loaded
  // cores); they share the start's bound.
  const std::chrono::milliseconds sure = BASLAMA_ZAMAN_ASIMI;
  std::string hedef_kimligi = std::exchange(ic_->ilk_sekme, "");
  if (hedef_kimligi.empty()) {
    hedef_kimligi =
        metin_alani(bag.komut("Target.createTarget", {{"url", "about:blank"}}, "", sure), "targetId");
  }
  json baglanti =
      bag.komut("Target.attachToTarget", {{"targetId", hedef_kimligi}, {"flatten", true}}, "", sure);
  std::string oturum = metin_alani(baglanti, "sessionId");
  if (oturum.empty()) throw hata("Chromium yeni sayfaya bağlantı vermedi");
  json ua = {{"userAgent", ic_->kullanici_araci},
             {"acceptLanguage", ic::KABUL_EDILEN_DILLER},
             {"userAgentMetadata", ic_->ipuclari}};
  bag.komutlar({{"Page.enable", json::object()}, {"Emulation.setUserAgentOverride", ua}}, oturum, sure);
  return sayfa(this, oturum);
}

void surucu::kapat() {
  auto& g = *ic_;
  if (g.surec && !g.bag->kirik().empty()) {
    // Dead or hung: there is nothing to ask. A hung page's renderer would
    // spin on until its forced end anyway.
    std::string neden = g.bag->kirik();
    g.temizle(std::chrono::milliseconds(0));
    throw hata("Tarayıcı kapatılamadı: " + neden);
  }
  // The end of its pipe is Chromium's request to shut down, and SIGTERM
  // after it: it is gone within a few tens of milliseconds, where
  // Browser.close would first close each page in turn. Its profile is
  // thrown away, so nothing it would save on the way out is lost.
  g.temizle();
}

void surucu::durdur() { ic_->temizle(); }

sure_siniri::sure_siniri(sayfa& s, std::chrono::steady_clock::time_point son) : sahip_(s.sahip_) {
  ic::baglanti& bag = sahip_->ic_->baglanti();
  onceki_ = bag.ust_sinir();
  bag.ust_sinir_koy(std::min(son, onceki_));
}

sure_siniri::~sure_siniri() {
  if (sahip_->ic_->bag) sahip_->ic_->bag->ust_sinir_koy(onceki_);
}

}  // namespace tarayici

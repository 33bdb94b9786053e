// The driver itself: launching and ending Chromium around the connection.
// The rooms it is built of: baglanti (the DevTools messages), baslatma (the
// command line and the face shown to sites), profil (the profile
// directory), sayfa.cpp (what a page can be asked to do).
#include "tarayici/tarayici.hpp"

#include "platform/alt_surec.hpp"
#include "platform/hata.hpp"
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

void artiklari_temizle() {
  try {
    ic::artiklari_temizle(ic::gecici_taban());
  } catch (const std::exception&) {
    // What cannot be swept now is tried again by the next sweep.
  }
}

void surucu::govde::temizle() {
  bag.reset();
  boru.reset();
  if (surec) {
    surec->sonlandir(KAPANMA_SURESI);
    surec.reset();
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
    g.surec = std::make_unique<platform::alt_surec>(
        yurutulebilir, ic::bayraklar(g.profil, platform::yonetici_mi()), g.profil.parent_path());
    g.boru = std::make_unique<ic::surec_borusu>(*g.surec);
    g.bag = std::make_unique<ic::baglanti>(*g.boru, KOMUT_ZAMAN_ASIMI);
    auto son = saat::now() + BASLAMA_ZAMAN_ASIMI;
    json surum =
        g.bag->yanit_bekle(g.bag->gonder("Browser.getVersion", {}, "", son), "Browser.getVersion", "", son);
    g.kullanici_araci = ic::normal_kullanici_araci(metin_alani(surum, "userAgent"));
    g.ipuclari = ic::istemci_ipuclari(metin_alani(surum, "product"), g.kullanici_araci);
  } catch (const hata& h) {
    g.temizlemeyi_dene();
    throw hata(std::string("Tarayıcı başlatılamadı: ") + h.what());
  } catch (...) {
    g.temizlemeyi_dene();
    throw;
  }
}

sayfa surucu::yeni_sayfa() {
  auto& bag = ic_->baglanti();
  json hedef = bag.komut("Target.createTarget", {{"url", "about:blank"}});
  std::string hedef_kimligi = metin_alani(hedef, "targetId");
  json baglanti = bag.komut("Target.attachToTarget", {{"targetId", hedef_kimligi}, {"flatten", true}});
  std::string oturum = metin_alani(baglanti, "sessionId");
  if (oturum.empty()) throw hata("Chromium yeni sayfaya bağlantı vermedi");
  bag.komut("Page.enable", {}, oturum);
  json ua = {{"userAgent", ic_->kullanici_araci},
             {"acceptLanguage", ic::KABUL_EDILEN_DILLER},
             {"userAgentMetadata", ic_->ipuclari}};
  bag.komut("Emulation.setUserAgentOverride", ua, oturum);
  return sayfa(this, oturum);
}

void surucu::kapat() {
  auto& g = *ic_;
  if (!g.surec) {
    g.temizle();
    return;
  }
  if (!g.bag->kirik().empty()) {
    std::string neden = g.bag->kirik();
    g.temizle();
    throw hata("Tarayıcı kapatılamadı: " + neden);
  }
  try {
    g.bag->komut("Browser.close");
  } catch (const hata&) {
    // Chromium may close the pipe before its reply is out; whether it has
    // really gone is seen from the process below.
  }
  // One that does not end in time is ended by temizle: closed either way.
  g.surec->bitmesini_bekle(saat::now() + KAPANMA_SURESI);
  g.temizle();
}

void surucu::durdur() { ic_->temizle(); }

}  // namespace tarayici

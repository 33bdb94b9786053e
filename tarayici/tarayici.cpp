#include "tarayici/tarayici.hpp"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/alt_surec.hpp"
#include "platform/gecici_klasor.hpp"
#include "platform/hata.hpp"
#include "platform/yetki.hpp"

namespace tarayici {
namespace {

using json = nlohmann::json;
using saat = std::chrono::steady_clock;
using platform::hata;

constexpr const char* PROFIL_ONEKI = "dorvek-tarayici-";

// What the pages are asked for: the Turkish interface, as a Turkish user's
// browser would ask for it.
constexpr const char* DIL = "tr-TR";
constexpr const char* KABUL_EDILEN_DILLER = "tr-TR,tr";

// A desktop-sized window, so that sites lay out as they do for a user
// (a narrow window hides a map site's result list behind a menu).
constexpr const char* PENCERE_BOYUTU = "1366,768";

// Events nobody has waited for yet. A page can send many (frames, dialogs)
// while we wait for something else; only the recent ones can still matter.
constexpr size_t OLAY_SINIRI = 1000;

// A profile directory can still be written to for a moment by Chromium's
// helper processes when the browser process itself was killed.
constexpr int SILME_DENEMESI = 20;
constexpr std::chrono::milliseconds SILME_ARALIGI{50};

// How often a two-step look at the page starts again because a navigation
// replaced the document between the steps.
constexpr int BELGE_DEGISIMI_DENEMESI = 3;

// The deadline of a wait passed. Kept apart from other failures because a
// navigation turns it into its own time-out message.
class zaman_asimi_hatasi : public hata {
 public:
  explicit zaman_asimi_hatasi(const std::string& mesaj) : hata(mesaj) {}
};

// Chromium answered a command with an error (an unknown object, a bad
// parameter): the browser itself is still fine.
class komut_hatasi : public hata {
 public:
  explicit komut_hatasi(const std::string& mesaj) : hata(mesaj) {}
};

// The pipe carries UTF-8; a stray invalid byte in a caller's text must not
// make the message unsendable.
std::string metne_cevir(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// A JavaScript string literal holding exactly `s` (JSON strings are valid
// JavaScript).
std::string js_metni(const std::string& s) { return metne_cevir(json(s)); }

std::vector<std::string> bayraklar(const std::filesystem::path& profil) {
  std::vector<std::string> b = {
      "--headless",
      "--remote-debugging-pipe",
      "--user-data-dir=" + profil.string(),
      // A fresh profile would otherwise greet the user and ask questions.
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-default-apps",
      "--disable-extensions",
      // No traffic of the browser's own: on a closed network it only fails
      // slowly, and elsewhere it is none of a search's business.
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-breakpad",
      "--disable-domain-reliability",
      "--disable-client-side-phishing-detection",
      "--metrics-recording-only",
      "--no-pings",
      "--disable-features=Translate,MediaRouter,OptimizationHints,DialMediaRouteProvider",
      // No desktop keyring: asking it can block on a desktop without one.
      "--password-store=basic",
      "--disable-gpu",
      "--mute-audio",
      // A headless page counts as hidden; its timers and scripts must run at
      // full speed, since results appear by script after the load.
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
      std::string("--window-size=") + PENCERE_BOYUTU,
      std::string("--lang=") + DIL,
      std::string("--accept-lang=") + KABUL_EDILEN_DILLER,
  };
  // Chromium's sandbox refuses to start as root.
  if (platform::yonetici_mi()) b.push_back("--no-sandbox");
  b.push_back("about:blank");
  return b;
}

std::string normal_kullanici_araci(std::string ua) {
  // Sites serve reduced pages to a browser that says it is headless.
  const std::string basliksiz = "HeadlessChrome";
  for (auto yer = ua.find(basliksiz); yer != std::string::npos; yer = ua.find(basliksiz, yer)) {
    ua.replace(yer, basliksiz.size(), "Chrome");
  }
  return ua;
}

// An overridden user agent without these would make Chromium send no
// Sec-CH-UA headers at all, which no ordinary Chrome does. They say what
// Chromium itself says: its name and version, and the system the user
// agent names.
json istemci_ipuclari(const std::string& urun, const std::string& ua) {
  std::string surum = urun.substr(urun.find('/') + 1);  // "Chrome/156.0.8078.149"
  std::string ana = surum.substr(0, surum.find('.'));
  std::string sistem = ua.find("Windows") != std::string::npos     ? "Windows"
                       : ua.find("Macintosh") != std::string::npos ? "macOS"
                                                                   : "Linux";
  return {{"brands", json::array({{{"brand", "Chromium"}, {"version", ana}}})},
          {"fullVersionList", json::array({{{"brand", "Chromium"}, {"version", surum}}})},
          {"platform", sistem},
          {"platformVersion", ""},
          {"architecture", "x86"},
          {"bitness", "64"},
          {"model", ""},
          {"mobile", false}};
}

// Safe reading of Chromium's messages: a missing or differently typed
// member reads as null or empty, never as an exception of the JSON library.
const json& alan(const json& j, const char* ad) {
  static const json YOK;
  if (!j.is_object()) return YOK;
  auto it = j.find(ad);
  return it == j.end() ? YOK : *it;
}

std::string metin_alani(const json& j, const char* ad) {
  const json& a = alan(j, ad);
  return a.is_string() ? a.get<std::string>() : std::string();
}

std::string oturumu(const json& ileti) { return metin_alani(ileti, "sessionId"); }

// Chromium keeps the socket that makes it the only instance on its profile
// in a directory of its own under the temporary directory, linked from the
// profile, and removes it only when it ends on its own accord: after a
// SIGTERM or SIGKILL it stays. Empty when there is none, or when the link
// points anywhere but straight under the temporary directory.
std::filesystem::path tekillik_klasoru(const std::filesystem::path& profil) {
  std::error_code ec;
  auto soket = std::filesystem::read_symlink(profil / "SingletonSocket", ec);
  if (ec || !soket.is_absolute()) return {};
  auto klasor = soket.parent_path();
  auto gecici = std::filesystem::temp_directory_path(ec);
  if (ec || !std::filesystem::equivalent(klasor.parent_path(), gecici, ec) || ec) return {};
  return klasor;
}

// What an evaluation in the page threw, as text.
std::string betik_hatasi(const json& sonuc) {
  const json& ayrinti = alan(sonuc, "exceptionDetails");
  std::string aciklama = metin_alani(alan(ayrinti, "exception"), "description");
  if (!aciklama.empty()) return aciklama.substr(0, aciklama.find('\n'));
  std::string metin = metin_alani(ayrinti, "text");
  return metin.empty() ? "bilinmeyen hata" : metin;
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

struct surucu::ic {
  std::unique_ptr<platform::alt_surec> surec;
  std::filesystem::path profil;
  std::string tampon;  // bytes read that do not yet end a message
  size_t taranan = 0;  // how much of `tampon` is known to hold no NUL
  // An event kept for a later wait, with its place in the order of all the
  // events read.
  struct olay {
    unsigned long long sira;
    json ileti;
  };
  std::deque<olay> olaylar;
  unsigned long long okunan_olay = 0;  // how many events have been read
  // For each page, how many events had been read when its latest operation
  // began: what the page reports after that is what the operation started.
  std::map<std::string, unsigned long long> islem_baslari;
  long long son_kimlik = 0;
  // Set once Chromium has gone or stopped answering: every later operation
  // fails at once with this message instead of waiting again.
  std::string kirik;
  std::string kullanici_araci;
  json ipuclari;  // Sec-CH-UA metadata to go with kullanici_araci
  // Pages that have crashed or gone, by session, with what to say about
  // them: the browser itself goes on.
  std::map<std::string, std::string> biten_oturumlar;

  void kullanilabilir_olmali() const {
    if (!kirik.empty()) throw hata(kirik);
    if (!surec) throw hata("Tarayıcı açık değil");
  }

  [[noreturn]] void kopukluk() {
    kirik = "Chromium beklenmedik şekilde kapandı; tarayıcıyla devam edilemiyor";
    throw hata(kirik);
  }

  // Throws when the page of `oturum` has crashed or gone.
  void oturum_yasamali(const std::string& oturum) const {
    if (oturum.empty()) return;
    if (auto it = biten_oturumlar.find(oturum); it != biten_oturumlar.end()) throw hata(it->second);
  }

  long long gonder(const std::string& yontem, const json& parametre, const std::string& oturum,
                   saat::time_point son) {
    kullanilabilir_olmali();
    oturum_yasamali(oturum);
    long long kimlik = ++son_kimlik;
    json ileti = {
        {"id", kimlik}, {"method", yontem}, {"params", parametre.is_null() ? json::object() : parametre}};
    if (!oturum.empty()) ileti["sessionId"] = oturum;
    std::string metin = metne_cevir(ileti);
    metin.push_back('\0');
    switch (surec->yaz(metin, son)) {
      case platform::boru_durumu::tamam:
        return kimlik;
      case platform::boru_durumu::zaman_asimi:
        throw zaman_asimi_hatasi("Chromium '" + yontem + "' komutunu zamanında almadı");
      case platform::boru_durumu::kapandi:
        break;
    }
    kopukluk();
  }

  json ileti_al(const std::string& yontem, saat::time_point son) {
    for (;;) {
      size_t nul = tampon.find('\0', taranan);
      if (nul != std::string::npos) {
        json ileti =
            json::parse(tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(nul), nullptr, false);
        tampon.erase(0, nul + 1);
        taranan = 0;
        if (ileti.is_discarded() || !ileti.is_object()) {
          kirik = "Chromium'dan anlaşılamayan bir ileti geldi";
          throw hata(kirik);
        }
        if (!ileti.contains("id")) {
          ++okunan_olay;
          olaya_bak(ileti);
        }
        return ileti;
      }
      taranan = tampon.size();
      switch (surec->oku(tampon, son)) {
        case platform::boru_durumu::tamam:
          continue;
        case platform::boru_durumu::zaman_asimi:
          throw zaman_asimi_hatasi("Chromium '" + yontem + "' komutuna zamanında yanıt vermedi");
        case platform::boru_durumu::kapandi:
          kopukluk();
      }
    }
  }

  // A page that opens alert(), confirm() or prompt() stops its scripts until
  // the dialog is answered, and every command to it would hang. Nobody is
  // there to read it, so it is dismissed; a "leave this page?" question is
  // accepted, so that a navigation goes on.
  //
  // A page whose renderer has crashed never answers again; without a note
  // of it every command to it would wait for its whole time-out.
  void olaya_bak(const json& olay) {
    const std::string yontem = metin_alani(olay, "method");
    const json& parametre = alan(olay, "params");
    if (yontem == "Page.javascriptDialogOpening") {
      bool ayrilma = metin_alani(parametre, "type") == "beforeunload";
      gonder("Page.handleJavaScriptDialog", {{"accept", ayrilma}}, oturumu(olay),
             saat::now() + KOMUT_ZAMAN_ASIMI);
    } else if (yontem == "Inspector.targetCrashed") {
      biten_oturumlar.emplace(oturumu(olay), "Sayfa çöktü (Chromium'un sayfa süreci sona erdi)");
    } else if (yontem == "Target.detachedFromTarget") {
      biten_oturumlar.emplace(metin_alani(parametre, "sessionId"), "Sayfa kapandı");
    }
  }

  // Keeps the event read last.
  void olay_sakla(json ileti) {
    olaylar.push_back({okunan_olay, std::move(ileti)});
    if (olaylar.size() > OLAY_SINIRI) olaylar.pop_front();
  }

  // An operation of the page of `oturum` begins now. What Chromium has sent
  // already is read first, without waiting, so that an event reported
  // before the operation is not taken for one that the operation caused.
  void islem_basladi(const std::string& oturum) {
    if (surec && kirik.empty()) {
      try {
        for (;;) {
          json ileti = ileti_al("", saat::now());
          if (!ileti.contains("id")) olay_sakla(std::move(ileti));
        }
      } catch (const zaman_asimi_hatasi&) {
        // Nothing more has come.
      }
    }
    islem_baslari[oturum] = okunan_olay;
  }

  // Reads until the reply to command `kimlik`, sent to the page of
  // `oturum`; events on the way are kept.
  json yanit_bekle(long long kimlik, const std::string& yontem, const std::string& oturum,
                   saat::time_point son) {
    for (;;) {
      json ileti = ileti_al(yontem, son);
      auto id = ileti.find("id");
      if (id == ileti.end()) {
        olay_sakla(std::move(ileti));
        oturum_yasamali(oturum);
        continue;
      }
      // The late reply of a command given up on, or of one sent without
      // waiting: nobody wants it any more.
      if (!id->is_number_integer() || id->get<long long>() != kimlik) continue;
      if (auto h = ileti.find("error"); h != ileti.end()) {
        std::string neden = metin_alani(*h, "message");
        if (neden.empty()) neden = metne_cevir(*h);
        throw komut_hatasi("Chromium '" + yontem + "' komutunu yerine getirmedi: " + neden);
      }
      const json& sonuc = alan(ileti, "result");
      return sonuc.is_object() ? sonuc : json::object();
    }
  }

  // One command and its reply within KOMUT_ZAMAN_ASIMI. A Chromium that
  // lets that pass is taken as hung.
  json komut(const std::string& yontem, const json& parametre = json::object(),
             const std::string& oturum = "") {
    auto son = saat::now() + KOMUT_ZAMAN_ASIMI;
    try {
      return yanit_bekle(gonder(yontem, parametre, oturum, son), yontem, oturum, son);
    } catch (const zaman_asimi_hatasi& z) {
      kirik = std::string(z.what()) + "; tarayıcı yanıt vermiyor";
      throw hata(kirik);
    }
  }

  // Waits for an event of session `oturum`, among those read after the
  // first `esik` events, that `uygun` accepts, looking at the kept events
  // first, in the order they came. `uygun` sees every such event of that
  // session in order, so it may keep state. The accepted event is not kept.
  void olay_bekle(const std::string& oturum, unsigned long long esik,
                  const std::function<bool(const json&)>& uygun, const std::string& ne_icin,
                  saat::time_point son) {
    for (auto it = olaylar.begin(); it != olaylar.end(); ++it) {
      if (it->sira > esik && oturumu(it->ileti) == oturum && uygun(it->ileti)) {
        olaylar.erase(it);
        return;
      }
    }
    for (;;) {
      json ileti = ileti_al(ne_icin, son);
      if (ileti.contains("id")) continue;  // a reply nobody waits for any more
      if (oturumu(ileti) == oturum && uygun(ileti)) return;
      olay_sakla(std::move(ileti));
      oturum_yasamali(oturum);
    }
  }

  // Runs `fonksiyon` in the page with the element as `this` and returns the
  // value it gives.
  json ogede_calistir(const std::string& oturum, const oge& o, const char* fonksiyon,
                      json argumanlar = json::array()) {
    json sonuc;
    try {
      sonuc = komut("Runtime.callFunctionOn",
                    {{"objectId", o.nesne_kimligi},
                     {"functionDeclaration", fonksiyon},
                     {"arguments", std::move(argumanlar)},
                     {"returnByValue", true}},
                    oturum);
    } catch (const komut_hatasi& h) {
      // Typically the page has moved to another document since the element
      // was found.
      throw hata(std::string("Öğeye ulaşılamadı: ") + h.what());
    }
    if (sonuc.contains("exceptionDetails")) throw hata("Öğe üzerinde betik hatası: " + betik_hatasi(sonuc));
    return alan(alan(sonuc, "result"), "value");
  }

  void olaylari_unut(const std::string& oturum) {
    std::erase_if(olaylar, [&](const olay& o) { return oturumu(o.ileti) == oturum; });
  }

  // Ends Chromium if it still runs, reaps it and removes its profile
  // directory. The directory stays recorded when it cannot be removed, so
  // that a later call tries again.
  void temizle() {
    if (surec) {
      surec->sonlandir(KAPANMA_SURESI);
      surec.reset();
    }
    tampon.clear();
    taranan = 0;
    olaylar.clear();
    islem_baslari.clear();
    kirik.clear();
    biten_oturumlar.clear();
    if (profil.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(tekillik_klasoru(profil), ec);  // best effort: it holds only a socket
    for (int i = 0; i < SILME_DENEMESI; ++i) {
      ec.clear();
      std::filesystem::remove_all(profil, ec);
      if (!ec) break;
      std::this_thread::sleep_for(SILME_ARALIGI);
    }
    if (ec) throw hata("Tarayıcı profil klasörü silinemedi: " + profil.string() + " (" + ec.message() + ")");
    profil.clear();
  }

  // After a failed start, whose failure is the one to report.
  void temizlemeyi_dene() {
    try {
      temizle();
    } catch (const hata&) {
    }
  }
};

namespace {

// Brings the element into view and finds the point a user would click:
// the centre of its first box, clipped to the window, provided the element
// itself (or something inside it) is what is shown there.
constexpr const char* TIKLAMA_NOKTASI = R"js(function() {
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
  return {durum: 'tamam', x: x, y: y};
})js";

constexpr const char* GORUNURLUK = R"js(function() {
  if (!this.isConnected) return false;
  const k = this.getBoundingClientRect();
  if (k.width <= 0 || k.height <= 0) return false;
  const v = getComputedStyle(this).visibility;
  return v !== 'hidden' && v !== 'collapse';
})js";

constexpr const char* OZNITELIK = "function(ad) { return this.getAttribute(ad); }";

}  // namespace

surucu::surucu() : ic_(std::make_unique<ic>()) {}

surucu::~surucu() {
  try {
    durdur();
  } catch (...) {
    // A destructor has nobody to report to; durdur has done what it could.
  }
}

void surucu::baslat(const std::filesystem::path& yurutulebilir) {
  if (ic_->surec) throw hata("Tarayıcı zaten çalışıyor");
  ic_->temizle();  // a profile directory left from an earlier failed removal
  try {
    ic_->profil = platform::gecici_klasor_olustur(PROFIL_ONEKI);
    // PR_SET_PDEATHSIG ties Chromium to the thread that starts it here, not
    // to the process: a search runs on a server worker thread that lives as
    // long as the process, so this is the program's lifetime.
    ic_->surec = std::make_unique<platform::alt_surec>(yurutulebilir, bayraklar(ic_->profil));
    auto son = saat::now() + BASLAMA_ZAMAN_ASIMI;
    json surum =
        ic_->yanit_bekle(ic_->gonder("Browser.getVersion", {}, "", son), "Browser.getVersion", "", son);
    ic_->kullanici_araci = normal_kullanici_araci(metin_alani(surum, "userAgent"));
    ic_->ipuclari = istemci_ipuclari(metin_alani(surum, "product"), ic_->kullanici_araci);
  } catch (const hata& h) {
    ic_->temizlemeyi_dene();
    throw hata(std::string("Tarayıcı başlatılamadı: ") + h.what());
  } catch (...) {
    ic_->temizlemeyi_dene();
    throw;
  }
}

sayfa surucu::yeni_sayfa() {
  json hedef = ic_->komut("Target.createTarget", {{"url", "about:blank"}});
  std::string hedef_kimligi = metin_alani(hedef, "targetId");
  json baglanti = ic_->komut("Target.attachToTarget", {{"targetId", hedef_kimligi}, {"flatten", true}});
  std::string oturum = metin_alani(baglanti, "sessionId");
  if (oturum.empty()) throw hata("Chromium yeni sayfaya bağlantı vermedi");
  ic_->komut("Page.enable", {}, oturum);
  json ua = {{"userAgent", ic_->kullanici_araci},
             {"acceptLanguage", KABUL_EDILEN_DILLER},
             {"userAgentMetadata", ic_->ipuclari}};
  ic_->komut("Emulation.setUserAgentOverride", ua, oturum);
  return sayfa(this, oturum);
}

void surucu::kapat() {
  if (!ic_->surec) {
    ic_->temizle();
    return;
  }
  if (!ic_->kirik.empty()) {
    std::string neden = ic_->kirik;
    ic_->temizle();
    throw hata("Tarayıcı kapatılamadı: " + neden);
  }
  try {
    ic_->komut("Browser.close");
  } catch (const hata&) {
    // Chromium may close the pipe before its reply is out; whether it has
    // really gone is seen from the process below.
  }
  // One that does not end in time is ended by temizle: closed either way.
  ic_->surec->bitmesini_bekle(saat::now() + KAPANMA_SURESI);
  ic_->temizle();
}

void surucu::durdur() { ic_->temizle(); }

int surucu::surec_kimligi() const { return ic_->surec ? ic_->surec->kimlik() : -1; }

std::filesystem::path surucu::profil_klasoru() const { return ic_->profil; }

void sayfa::git(const std::string& adres, std::chrono::milliseconds zaman_asimi) {
  auto& ic = *sahip_->ic_;
  ic.islem_basladi(oturum_);
  auto son = saat::now() + zaman_asimi;
  // Events of the page's earlier documents say nothing about this load.
  ic.olaylari_unut(oturum_);
  try {
    // The reply comes once the server has answered and the new document
    // is committed, so a server that never answers holds it: it shares the
    // navigation's deadline.
    json yanit = ic.yanit_bekle(ic.gonder("Page.navigate", {{"url", adres}}, oturum_, son), "Page.navigate",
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
    ic.olay_bekle(oturum_, 0, yuklendi, "Page.loadEventFired", son);
  } catch (const zaman_asimi_hatasi&) {
    // Stop the load so that it does not go on under the next operation.
    try {
      ic.komut("Page.stopLoading", {}, oturum_);
    } catch (const hata&) {
      // The time-out is what the caller must hear about.
    }
    throw hata("Sayfa yüklenirken zaman aşımı (" + std::to_string(zaman_asimi.count()) + " ms): " + adres);
  }
}

std::vector<oge> sayfa::hepsini_bul(const std::string& css) {
  auto& ic = *sahip_->ic_;
  ic.islem_basladi(oturum_);
  std::string dizi;
  json ozellikler;
  // The matches are gathered into an array in one evaluation and read in a
  // second step. When a navigation replaces the document in between, the
  // array is gone; the new document is then what the page holds.
  for (int deneme = 1;; ++deneme) {
    json sonuc =
        ic.komut("Runtime.evaluate",
                 {{"expression", "Array.from(document.querySelectorAll(" + js_metni(css) + "))"}}, oturum_);
    if (sonuc.contains("exceptionDetails")) {
      throw hata("Seçici kullanılamadı: " + css + " (" + betik_hatasi(sonuc) + ")");
    }
    dizi = metin_alani(alan(sonuc, "result"), "objectId");
    if (dizi.empty()) throw hata("Seçici kullanılamadı: " + css);
    try {
      ozellikler = ic.komut("Runtime.getProperties", {{"objectId", dizi}, {"ownProperties", true}}, oturum_);
      break;
    } catch (const komut_hatasi&) {
      if (deneme == BELGE_DEGISIMI_DENEMESI) throw;
    }
  }
  // The array itself is not needed any more; its reply is of no interest.
  ic.gonder("Runtime.releaseObject", {{"objectId", dizi}}, oturum_, saat::now() + KOMUT_ZAMAN_ASIMI);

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
  auto& ic = *sahip_->ic_;
  ic.islem_basladi(oturum_);
  json sonuc = ic.komut("Runtime.evaluate", {{"expression", "document.querySelector(" + js_metni(css) + ")"}},
                        oturum_);
  if (sonuc.contains("exceptionDetails"))
    throw hata("Seçici kullanılamadı: " + css + " (" + betik_hatasi(sonuc) + ")");
  std::string kimlik = metin_alani(alan(sonuc, "result"), "objectId");
  if (kimlik.empty()) throw hata("Sayfada eşleşen öğe yok: " + css);
  return oge{kimlik};
}

std::optional<std::string> sayfa::oznitelik(const oge& o, const std::string& ad) {
  auto& ic = *sahip_->ic_;
  ic.islem_basladi(oturum_);
  json deger = ic.ogede_calistir(oturum_, o, OZNITELIK, json::array({{{"value", ad}}}));
  if (!deger.is_string()) return std::nullopt;
  return deger.get<std::string>();
}

void sayfa::tikla(const oge& o) {
  auto& ic = *sahip_->ic_;
  ic.islem_basladi(oturum_);
  json nokta = ic.ogede_calistir(oturum_, o, TIKLAMA_NOKTASI);
  std::string durum = metin_alani(nokta, "durum");
  if (durum == "kopuk") throw hata("Öğe artık sayfada değil, tıklanamadı");
  if (durum == "gizli") throw hata("Öğe gizli (visibility: hidden), tıklanamadı");
  if (durum == "kutusuz") throw hata("Öğenin görünen bir kutusu yok, tıklanamadı");
  if (durum == "disarida") throw hata("Öğe görünür alana getirilemedi, tıklanamadı");
  if (durum == "ortulu") {
    throw hata("Öğenin üstünü başka bir öğe örtüyor, tıklanamadı: " + metin_alani(nokta, "ortu"));
  }
  if (durum != "tamam") throw hata("Tıklama noktası bulunamadı");
  const json &x = alan(nokta, "x"), &y = alan(nokta, "y");
  if (!x.is_number() || !y.is_number()) throw hata("Tıklama noktası bulunamadı");
  ic.komut("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", x}, {"y", y}}, oturum_);
  ic.komut(
      "Input.dispatchMouseEvent",
      {{"type", "mousePressed"}, {"x", x}, {"y", y}, {"button", "left"}, {"buttons", 1}, {"clickCount", 1}},
      oturum_);
  ic.komut(
      "Input.dispatchMouseEvent",
      {{"type", "mouseReleased"}, {"x", x}, {"y", y}, {"button", "left"}, {"buttons", 0}, {"clickCount", 1}},
      oturum_);
}

void sayfa::yuklenmeyi_bekle(std::chrono::milliseconds zaman_asimi) {
  auto& ic = *sahip_->ic_;
  ic.kullanilabilir_olmali();
  ic.oturum_yasamali(oturum_);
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
    ic.olay_bekle(oturum_, ic.islem_baslari[oturum_], yuklendi, "Page.loadEventFired", son);
  } catch (const zaman_asimi_hatasi&) {
    // As in git: a load still under way must not go on under the next
    // operation.
    try {
      ic.komut("Page.stopLoading", {}, oturum_);
    } catch (const hata&) {
    }
    throw hata("Sayfanın yüklenmesi beklenirken zaman aşımı (" + std::to_string(zaman_asimi.count()) +
               " ms)");
  }
  if (!ulasilamayan.empty()) throw hata("Sayfa açılamadı: " + ulasilamayan);
}

bool sayfa::gorunur_mu(const oge& o) {
  auto& ic = *sahip_->ic_;
  ic.islem_basladi(oturum_);
  json deger = ic.ogede_calistir(oturum_, o, GORUNURLUK);
  return deger.is_boolean() && deger.get<bool>();
}

std::string sayfa::adres() {
  auto& ic = *sahip_->ic_;
  ic.islem_basladi(oturum_);
  json sonuc =
      ic.komut("Runtime.evaluate", {{"expression", "location.href"}, {"returnByValue", true}}, oturum_);
  if (sonuc.contains("exceptionDetails")) throw hata("Sayfanın adresi okunamadı: " + betik_hatasi(sonuc));
  return metin_alani(alan(sonuc, "result"), "value");
}

std::string sayfa::degerlendir(const std::string& ifade) {
  auto& ic = *sahip_->ic_;
  ic.islem_basladi(oturum_);
  json sonuc = ic.komut("Runtime.evaluate",
                        {{"expression", ifade}, {"returnByValue", true}, {"awaitPromise", true}}, oturum_);
  if (sonuc.contains("exceptionDetails")) throw hata("Sayfada betik hatası: " + betik_hatasi(sonuc));
  const json& deger = alan(alan(sonuc, "result"), "value");
  return metne_cevir(deger);
}

std::string sayfa::ekran_goruntusu(int genislik) {
  auto& ic = *sahip_->ic_;
  ic.islem_basladi(oturum_);
  ic.komut("Emulation.setDeviceMetricsOverride",
           {{"width", genislik}, {"height", 800}, {"deviceScaleFactor", 1}, {"mobile", false}}, oturum_);
  // The height follows the width: text wraps differently in another window.
  json olcu = ic.komut(
      "Runtime.evaluate",
      {{"expression", "Math.ceil(document.documentElement.scrollHeight)"}, {"returnByValue", true}}, oturum_);
  const json& yukseklik = alan(alan(olcu, "result"), "value");
  int boy = yukseklik.is_number_integer() ? std::max(1, yukseklik.get<int>()) : 800;
  json resim = ic.komut("Page.captureScreenshot",
                        {{"format", "png"},
                         {"captureBeyondViewport", true},
                         {"clip", {{"x", 0}, {"y", 0}, {"width", genislik}, {"height", boy}, {"scale", 1}}}},
                        oturum_);
  return base64_coz(metin_alani(resim, "data"));
}

std::string sayfa::komut(const std::string& yontem, const std::string& parametreler) {
  auto& ic = *sahip_->ic_;
  ic.islem_basladi(oturum_);
  json parametre = json::parse(parametreler, nullptr, false);
  if (parametre.is_discarded() || !parametre.is_object())
    throw hata("Komutun parametreleri JSON nesnesi değil");
  return metne_cevir(ic.komut(yontem, parametre, oturum_));
}

}  // namespace tarayici

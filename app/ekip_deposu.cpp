// The rep's connection kept by the program: read at start, saved whole on
// every change with the password sealed by the system, a damaged file set
// aside.
#include <chrono>
#include <fstream>
#include <sstream>

#include "app/ekip_ic.hpp"
#include "app/ekip_parcalari.hpp"
#include "platform/ekip_kasasi.hpp"
#include "platform/hata.hpp"
#include "platform/konsol.hpp"

namespace app::ekip::ic {

namespace {

using json = nlohmann::json;

constexpr const char* DOSYA_ADI = "ekip-baglantisi.json";

std::string baglandi_metni(const baglanti& b) { return "Bağlandı: " + b.kullanici + " · " + b.ekip; }

// Used for paths that reach both the console and the page's messages, so both show the same
// cleaned text.
std::string yol_metni(const std::filesystem::path& p) { return platform::konsol_guvenli(p.string()); }

}  // namespace

baglanti_deposu::baglanti_deposu(std::filesystem::path klasor, std::string klasor_hatasi)
    : klasor_(std::move(klasor)), klasor_hatasi_(std::move(klasor_hatasi)) {
  // With no folder nothing is read: the store starts without a connection, and kaydet() refuses
  // with klasor_hatasi_.
  if (!klasor_.empty()) yukle();
}

std::optional<baglanti> baglanti_deposu::al() const {
  // Hands out a copy made under the lock, so a request keeps one whole connection even if kaydet()
  // or kaldir() replaces it meanwhile.
  std::lock_guard<std::mutex> k(kilit_);
  return baglanti_;
}

// Three states: baglanti_ is set (usable), only kayitli_ is set (password missing), or neither;
// the two are never set together. parola_notu_ explains the missing password in the second state
// and the session-only one in the first. The password itself is never put into the answer.
json baglanti_deposu::durum() const {
  std::lock_guard<std::mutex> k(kilit_);
  json d;
  d["bagli"] = baglanti_.has_value();
  if (baglanti_) {
    d["metin"] = baglandi_metni(*baglanti_);
    d["sunucu"] = baglanti_->sunucu;
    d["ekip"] = baglanti_->ekip;
    d["kullanici"] = baglanti_->kullanici;
  } else if (kayitli_) {
    // Saved but without its password: the fields are kept for the form.
    d["metin"] = "Ekip parolası bulunamadı (" + parola_notu_ + "); yeniden bağlanın.";
    d["sunucu"] = kayitli_->sunucu;
    d["ekip"] = kayitli_->ekip;
    d["kullanici"] = kayitli_->kullanici;
  } else {
    d["metin"] = "Ekip bağlantısı yok.";
  }
  if (baglanti_ && bu_oturum_) d["not"] = "Parola bu oturum için hatırlanıyor: " + parola_notu_;
  if (!dosya_hatasi_.empty()) d["hata"] = dosya_hatasi_;
  if (!klasor_hatasi_.empty()) d["hata"] = "Ekip bağlantısı kaydedilemez: " + klasor_hatasi_;
  return d;
}

std::string baglanti_deposu::kaydet(const baglanti& b) {
  // The Secret Service may take its time (or ask the rep to unlock the
  // keyring); forwarded requests go on reading the connection meanwhile.
  std::lock_guard<std::mutex> d(degisim_kilidi_);
  if (klasor_.empty()) throw platform::hata(klasor_hatasi_);
  std::string neden;
  // The seal is tied to server, team and user; yukle() must pass the same three to open it. No
  // seal is not a failure: the connection still works until the program closes, and `neden`
  // carries the reason.
  const std::optional<std::string> muhur =
      platform::parolayi_muhurle({b.sunucu, b.ekip, b.kullanici}, b.parola, neden);
  json dosya = {{"sunucu", b.sunucu}, {"ekip", b.ekip}, {"kullanici", b.kullanici}};
  if (muhur) dosya["parola"] = *muhur;
  // Written before the members change, so if writing throws, the connection in use stays as it
  // was.
  platform::ozel_dosyaya_yaz(klasor_, DOSYA_ADI, dosya.dump(2) + "\n");
  std::optional<baglanti> eski;
  {
    std::lock_guard<std::mutex> k(kilit_);
    // A connection loaded without its password counts as the old one too, since the system may
    // still hold something for it.
    eski = baglanti_ ? baglanti_ : kayitli_;
    baglanti_ = b;
    kayitli_.reset();
    dosya_hatasi_.clear();
    bu_oturum_ = !muhur;
    parola_notu_ = muhur ? std::string() : neden + "; program kapanınca yeniden bağlanmanız gerekecek.";
  }
  // The password is left out of the comparison: with the same server, team and user, forgetting
  // the old entry would drop the password just sealed. Only a change in one of the three, such as
  // another user, forgets the old one.
  if (eski && !(eski->sunucu == b.sunucu && eski->ekip == b.ekip && eski->kullanici == b.kullanici)) {
    platform::parolayi_unut({eski->sunucu, eski->ekip, eski->kullanici});
  }
  if (!muhur) {
    platform::satir_yaz("Ekip parolası yalnızca bu oturum için hatırlanıyor: " +
                        platform::konsol_guvenli(neden));
    return baglandi_metni(b) + ". Parola bu oturum için hatırlanıyor: " + neden +
           "; program kapanınca yeniden bağlanmanız gerekecek.";
  }
  return baglandi_metni(b);
}

void baglanti_deposu::kaldir() {
  std::lock_guard<std::mutex> d(degisim_kilidi_);
  std::optional<baglanti> eski;
  {
    // Memory is cleared first, so al() gives nothing from here on, even if deleting the file fails
    // below.
    std::lock_guard<std::mutex> k(kilit_);
    eski = baglanti_ ? baglanti_ : kayitli_;
    baglanti_.reset();
    kayitli_.reset();
    bu_oturum_ = false;
    parola_notu_.clear();
    dosya_hatasi_.clear();
  }
  if (eski) platform::parolayi_unut({eski->sunucu, eski->ekip, eski->kullanici});
  std::error_code ec;
  // A file that is already gone sets no error, so removing twice is harmless.
  if (!klasor_.empty()) std::filesystem::remove(klasor_ / DOSYA_ADI, ec);
  if (ec) throw platform::hata("Ekip bağlantı dosyası silinemedi: " + yol_metni(klasor_ / DOSYA_ADI));
}

void baglanti_deposu::yukle() {
  const std::filesystem::path yol = klasor_ / DOSYA_ADI;
  std::error_code ec;
  if (!std::filesystem::exists(yol, ec)) return;
  std::ifstream dosya(yol, std::ios::binary);
  std::stringstream metin;
  metin << dosya.rdbuf();
  // With exceptions off, broken JSON gives a discarded value that is no object; each alan() call
  // then returns nothing and the file is set aside as damaged.
  json d = json::parse(metin.str(), nullptr, false);
  const auto alan = [&d](const char* ad) -> std::optional<std::string> {
    if (!d.is_object() || !d.contains(ad) || !d[ad].is_string()) return std::nullopt;
    return d[ad].get<std::string>();
  };
  const auto sunucu = alan("sunucu");
  const auto ekip = alan("ekip");
  const auto kullanici = alan("kullanici");
  // Each field is tested for presence before it is dereferenced, so the order matters. A missing
  // "parola" is not damage: kaydet() leaves it out when there is no seal.
  if (!dosya || !sunucu || !ic::sunucu_adresi(*sunucu) || !ekip || !ic::ekip_adi_gecerli_mi(*ekip) ||
      !kullanici || kullanici->empty()) {
    ayir(yol);
    return;
  }
  baglanti b{*sunucu, *ekip, *kullanici, ""};
  // Stays the reason when the file has no sealed password.
  std::string neden = "bu oturumda girilmedi";
  std::optional<std::string> parola;
  if (const auto muhur = alan("parola"))
    parola = platform::parolayi_ac({b.sunucu, b.ekip, b.kullanici}, *muhur, neden);
  if (parola) {
    b.parola = *parola;
    baglanti_ = b;
    return;
  }
  // Kept apart from baglanti_, so al() reports no connection while durum() can still fill the
  // form.
  kayitli_ = b;
  parola_notu_ = neden;
  platform::satir_yaz("Ekip parolası bulunamadı (" + platform::konsol_guvenli(neden) +
                      "); Ekip ayarlarından yeniden bağlanın.");
}

// A damaged file is kept under another name for whoever looks into it,
// and the rep is told, at start and on the page.
void baglanti_deposu::ayir(const std::filesystem::path& yol) {
  // Named by the moment it was set aside, so that a second damaged file
  // never takes the first one's place.
  const auto saniye =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  std::filesystem::path yeni = yol;
  yeni += ".bozuk-" + std::to_string(saniye.count());
  std::error_code ec;
  std::filesystem::rename(yol, yeni, ec);
  if (ec) {
    dosya_hatasi_ =
        "Ekip bağlantı dosyası bozuk ve bir kenara ayrılamadı (" + yol_metni(yol) + "); yeniden bağlanın.";
  } else {
    dosya_hatasi_ =
        "Ekip bağlantı dosyası bozuktu; " + yol_metni(yeni.filename()) + " adıyla ayrıldı. Yeniden bağlanın.";
  }
  platform::satir_yaz(dosya_hatasi_ + " (" + yol_metni(klasor_) + ")");
}

}  // namespace app::ekip::ic

#include "app/ekip.hpp"

#include <httplib.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "adres/adres.hpp"
#include "app/ekip_ic.hpp"
#include "platform/akis_istemcisi.hpp"
#include "platform/ekip_kasasi.hpp"
#include "platform/hata.hpp"
#include "platform/konsol.hpp"

namespace app::ekip {

namespace ic {

std::optional<std::string> sunucu_adresi(const std::string& metin) {
  std::string adres = metin;
  while (!adres.empty() && (adres.back() == ' ' || adres.back() == '/')) adres.pop_back();
  while (!adres.empty() && adres.front() == ' ') adres.erase(0, 1);
  const std::string kucuk = adres::ascii_kucuk_harfle(adres);
  bool guvenli = kucuk.starts_with("https://");
  if (!guvenli && !kucuk.starts_with("http://")) return std::nullopt;
  const size_t bas = kucuk.find("//") + 2;
  if (adres.find_first_of("?#@\\ \t\r\n") != std::string::npos) return std::nullopt;
  const size_t yol = kucuk.find('/', bas);
  const std::string makine = kucuk.substr(bas, yol == std::string::npos ? std::string::npos : yol - bas);
  if (makine.empty()) return std::nullopt;
  // The host without its port; an IPv6 literal keeps its brackets.
  std::string ad = makine;
  if (ad.front() == '[') {
    const size_t kapanis = ad.find(']');
    if (kapanis == std::string::npos) return std::nullopt;
    ad = ad.substr(0, kapanis + 1);
  } else if (const size_t iki_nokta = ad.find(':'); iki_nokta != std::string::npos) {
    ad = ad.substr(0, iki_nokta);
  }
  if (ad.empty()) return std::nullopt;
  // Plain http carries the rep's password readable by anyone on the path,
  // so it is taken only for a server on this very machine.
  if (!guvenli && ad != "127.0.0.1" && ad != "localhost" && ad != "[::1]") return std::nullopt;
  return adres;
}

bool ekip_adi_gecerli_mi(const std::string& ad) {
  if (ad.empty() || ad.size() > 238 || ad[0] < 'a' || ad[0] > 'z') return false;
  for (char c : ad) {
    const bool uygun = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '(' ||
                       c == ')' || c == '+' || c == '-' || c == '/';
    if (!uygun) return false;
  }
  return true;
}

namespace {

int onaltilik(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The percent-decoded text; nullopt for a malformed escape or a NUL.
std::optional<std::string> cozulmus(std::string_view s) {
  std::string sonuc;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      sonuc += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    const int y = onaltilik(s[i + 1]);
    const int d = onaltilik(s[i + 2]);
    if (y < 0 || d < 0) return std::nullopt;
    const char c = static_cast<char>(y * 16 + d);
    if (c == '\0') return std::nullopt;
    sonuc += c;
    i += 2;
  }
  return sonuc;
}

std::vector<std::string_view> parcalar(std::string_view yol, char ayrac) {
  std::vector<std::string_view> p;
  size_t bas = 0;
  while (true) {
    const size_t son = yol.find(ayrac, bas);
    p.push_back(yol.substr(bas, son == std::string_view::npos ? std::string_view::npos : son - bas));
    if (son == std::string_view::npos) break;
    bas = son + 1;
  }
  return p;
}

bool biri(const std::string& yontem, std::initializer_list<const char*> izinli) {
  for (const char* y : izinli) {
    if (yontem == y) return true;
  }
  return false;
}

}  // namespace

bool iletilir_mi(const std::string& yontem, const std::string& hedef) {
  const size_t soru = hedef.find('?');
  const std::string_view yol = std::string_view(hedef).substr(0, soru);
  const std::string_view sorgu =
      soru == std::string::npos ? std::string_view() : std::string_view(hedef).substr(soru + 1);
  if (yol != "/ekip" && !yol.starts_with("/ekip/")) return false;
  if (hedef.find('\\') != std::string::npos || hedef.find('#') != std::string::npos) return false;
  // Dot segments are refused in every spelling: a server or proxy on the
  // way that decodes the path would otherwise step out of the database.
  const std::optional<std::string> acik = cozulmus(yol);
  if (!acik || acik->find('\\') != std::string::npos) return false;
  for (std::string_view p : parcalar(*acik, '/')) {
    if (p == "." || p == "..") return false;
  }
  // A filter or view names a design document's function.
  for (std::string_view p : parcalar(sorgu, '&')) {
    const std::optional<std::string> ad = cozulmus(p.substr(0, p.find('=')));
    if (!ad) return false;
    if (*ad == "view") return false;
    if (*ad == "filter") {
      const size_t esit = p.find('=');
      const std::optional<std::string> deger =
          cozulmus(esit == std::string_view::npos ? std::string_view() : p.substr(esit + 1));
      if (!deger || (*deger != "_doc_ids" && *deger != "_selector")) return false;
    }
  }
  std::string_view geri = yol.substr(5);  // after "/ekip"
  if (geri.empty() || geri == "/") return biri(yontem, {"GET", "HEAD"});
  geri.remove_prefix(1);
  const std::vector<std::string_view> p = parcalar(geri, '/');
  for (std::string_view s : p) {
    if (s.empty()) return false;
  }
  const std::string ilk(p[0]);
  if (p.size() == 1) {
    if (ilk == "_changes" || ilk == "_all_docs") return biri(yontem, {"GET", "POST"});
    if (ilk == "_revs_diff" || ilk == "_bulk_docs" || ilk == "_bulk_get") return yontem == "POST";
    const std::optional<std::string> kimlik = cozulmus(ilk);
    // Every other name that begins with "_" is CouchDB's own (a design
    // document, _session, _security, _purge...), in any spelling.
    if (!kimlik || kimlik->empty() || (*kimlik)[0] == '_') return false;
    return biri(yontem, {"GET", "HEAD", "PUT", "DELETE"});
  }
  if (p.size() == 2 && ilk == "_local") return biri(yontem, {"GET", "PUT", "DELETE"});
  return false;
}

}  // namespace ic

namespace {

using json = nlohmann::json;

constexpr const char* DOSYA_ADI = "ekip-baglantisi.json";

// A connection the rep made and the program uses.
struct baglanti {
  std::string sunucu;
  std::string ekip;
  std::string kullanici;
  std::string parola;
};

std::string baglandi_metni(const baglanti& b) { return "Bağlandı: " + b.kullanici + " · " + b.ekip; }

std::string yol_metni(const std::filesystem::path& p) { return platform::konsol_guvenli(p.string()); }

// The connection and what the page is told about it, shared by every
// worker. Saved whole on every change; the password never reaches the
// file in the clear.
class baglanti_deposu {
 public:
  baglanti_deposu(std::filesystem::path klasor, std::string klasor_hatasi)
      : klasor_(std::move(klasor)), klasor_hatasi_(std::move(klasor_hatasi)) {
    if (!klasor_.empty()) yukle();
  }

  std::optional<baglanti> al() const {
    std::lock_guard<std::mutex> k(kilit_);
    return baglanti_;
  }

  json durum() const {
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

  // Saves `b` and uses it from now on; the text the rep is told.
  std::string kaydet(const baglanti& b) {
    // The Secret Service may take its time (or ask the rep to unlock the
    // keyring); forwarded requests go on reading the connection meanwhile.
    std::lock_guard<std::mutex> d(degisim_kilidi_);
    if (klasor_.empty()) throw platform::hata(klasor_hatasi_);
    std::string neden;
    const std::optional<std::string> muhur =
        platform::parolayi_muhurle({b.sunucu, b.ekip, b.kullanici}, b.parola, neden);
    json dosya = {{"sunucu", b.sunucu}, {"ekip", b.ekip}, {"kullanici", b.kullanici}};
    if (muhur) dosya["parola"] = *muhur;
    platform::ozel_dosyaya_yaz(klasor_, DOSYA_ADI, dosya.dump(2) + "\n");
    std::optional<baglanti> eski;
    {
      std::lock_guard<std::mutex> k(kilit_);
      eski = baglanti_ ? baglanti_ : kayitli_;
      baglanti_ = b;
      kayitli_.reset();
      dosya_hatasi_.clear();
      bu_oturum_ = !muhur;
      parola_notu_ = muhur ? std::string() : neden + "; program kapanınca yeniden bağlanmanız gerekecek.";
    }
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

  void kaldir() {
    std::lock_guard<std::mutex> d(degisim_kilidi_);
    std::optional<baglanti> eski;
    {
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
    if (!klasor_.empty()) std::filesystem::remove(klasor_ / DOSYA_ADI, ec);
    if (ec) throw platform::hata("Ekip bağlantı dosyası silinemedi: " + yol_metni(klasor_ / DOSYA_ADI));
  }

 private:
  void yukle() {
    const std::filesystem::path yol = klasor_ / DOSYA_ADI;
    std::error_code ec;
    if (!std::filesystem::exists(yol, ec)) return;
    std::ifstream dosya(yol, std::ios::binary);
    std::stringstream metin;
    metin << dosya.rdbuf();
    json d = json::parse(metin.str(), nullptr, false);
    const auto alan = [&d](const char* ad) -> std::optional<std::string> {
      if (!d.is_object() || !d.contains(ad) || !d[ad].is_string()) return std::nullopt;
      return d[ad].get<std::string>();
    };
    const auto sunucu = alan("sunucu");
    const auto ekip = alan("ekip");
    const auto kullanici = alan("kullanici");
    if (!dosya || !sunucu || !ic::sunucu_adresi(*sunucu) || !ekip || !ic::ekip_adi_gecerli_mi(*ekip) ||
        !kullanici || kullanici->empty()) {
      ayir(yol);
      return;
    }
    baglanti b{*sunucu, *ekip, *kullanici, ""};
    std::string neden = "bu oturumda girilmedi";
    std::optional<std::string> parola;
    if (const auto muhur = alan("parola"))
      parola = platform::parolayi_ac({b.sunucu, b.ekip, b.kullanici}, *muhur, neden);
    if (parola) {
      b.parola = *parola;
      baglanti_ = b;
      return;
    }
    kayitli_ = b;
    parola_notu_ = neden;
    platform::satir_yaz("Ekip parolası bulunamadı (" + platform::konsol_guvenli(neden) +
                        "); Ekip ayarlarından yeniden bağlanın.");
  }

  // A damaged file is kept under another name for whoever looks into it,
  // and the rep is told, at start and on the page.
  void ayir(const std::filesystem::path& yol) {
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
      dosya_hatasi_ = "Ekip bağlantı dosyası bozuktu; " + yol_metni(yeni.filename()) +
                      " adıyla ayrıldı. Yeniden bağlanın.";
    }
    platform::satir_yaz(dosya_hatasi_ + " (" + yol_metni(klasor_) + ")");
  }

  const std::filesystem::path klasor_;  // empty when the system has none
  const std::string klasor_hatasi_;     // why it has none
  std::mutex degisim_kilidi_;           // one change (connect, remove) at a time
  mutable std::mutex kilit_;            // the fields below
  std::optional<baglanti> baglanti_;
  std::optional<baglanti> kayitli_;  // in the file, but its password is missing
  bool bu_oturum_ = false;           // the password is in memory only
  std::string parola_notu_;
  std::string dosya_hatasi_;
};

// The database's name as one path segment.
std::string yol_parcasi(const std::string& ad) {
  static const char* const ONALTILIK = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : ad) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      s += static_cast<char>(c);
    } else {
      s += '%';
      s += ONALTILIK[c >> 4];
      s += ONALTILIK[c & 15];
    }
  }
  return s;
}

platform::akis_istegi istek_hazirla(const ekip_ayarlari& ayarlar, const baglanti& b,
                                    const std::string& yontem, const std::string& yol) {
  platform::akis_istegi i;
  i.yontem = yontem;
  i.adres = b.sunucu + yol;
  i.kullanici = b.kullanici;
  i.parola = b.parola;
  i.ca_dosyasi = ayarlar.ca_dosyasi;
  i.bekleme_zaman_asimi = ayarlar.sunucu_bekleme_suresi;
  return i;
}

std::string ulasim_metni(const platform::akis_basarisiz& e) {
  const std::string ayrinti = platform::konsol_guvenli(e.what());
  switch (e.tur()) {
    case platform::akis_hatasi::sertifika:
      return "Sunucunun sertifikasına güvenilmiyor (" + ayrinti +
             "). Adresi denetleyin; sürerse firmanızın BT birimine danışın.";
    case platform::akis_hatasi::zaman_asimi:
      return "Sunucu zamanında yanıt vermedi (" + ayrinti + "). Biraz sonra yeniden deneyin.";
    case platform::akis_hatasi::ulasilamadi:
      return "Sunucuya ulaşılamadı (" + ayrinti + "). Adresi ve internet bağlantınızı denetleyin.";
    case platform::akis_hatasi::diger:
      break;
  }
  return "Sunucuyla konuşulamadı (" + ayrinti + ").";
}

// Checks the login as the page will use it: the session endpoint for the
// name and password, then the team's database for this user. nullopt when
// it holds; else the reason for the rep.
std::optional<std::string> girisi_dene(const ekip_ayarlari& ayarlar, const baglanti& b) {
  try {
    platform::akis_istegi oturum = istek_hazirla(ayarlar, b, "POST", "/_session");
    oturum.kullanici.clear();
    oturum.parola.clear();
    oturum.basliklar = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    oturum.govde = json{{"name", b.kullanici}, {"password", b.parola}}.dump();
    oturum.bekleme_zaman_asimi = std::chrono::seconds(15);
    const platform::kisa_yanit giris = platform::kisa_istek(oturum);
    if (giris.durum == 401 || giris.durum == 403)
      return "Giriş reddedildi: kullanıcı adı ya da parola yanlış.";
    if (giris.durum != 200) {
      return "Sunucu girişe beklenmedik bir yanıt verdi (durum " + std::to_string(giris.durum) +
             "); adresin bir CouchDB sunucusu olduğunu denetleyin.";
    }
    platform::akis_istegi veritabani = istek_hazirla(ayarlar, b, "GET", "/" + yol_parcasi(b.ekip) + "/");
    veritabani.basliklar = {{"Accept", "application/json"}};
    veritabani.bekleme_zaman_asimi = std::chrono::seconds(15);
    const platform::kisa_yanit db = platform::kisa_istek(veritabani);
    if (db.durum == 200) return std::nullopt;
    if (db.durum == 404) return "Sunucuda böyle bir ekip yok: " + b.ekip + ".";
    if (db.durum == 401 || db.durum == 403) {
      return "Bu ekibin üyesi değilsiniz: " + b.ekip + ". Firmanızın BT birimine danışın.";
    }
    return "Sunucu ekibin veritabanı için beklenmedik bir yanıt verdi (durum " + std::to_string(db.durum) +
           ").";
  } catch (const platform::akis_basarisiz& e) {
    return ulasim_metni(e);
  }
}

void json_yanit(httplib::Response& yanit, int durum, const json& govde) {
  yanit.status = durum;
  yanit.set_header("Cache-Control", "no-store");
  yanit.set_content(govde.dump(), "application/json; charset=utf-8");
}

// CouchDB's error shape, which PouchDB reads, with the reason in Turkish.
void couch_hatasi(httplib::Response& yanit, int durum, const char* hata, const std::string& neden) {
  json_yanit(yanit, durum, json{{"error", hata}, {"reason", neden}});
}

std::string alan(const httplib::Request& istek, const char* ad) {
  httplib::Params p;
  httplib::detail::parse_query_text(istek.body, p);
  auto it = p.find(ad);
  return it == p.end() ? std::string() : it->second;
}

void baglan(baglanti_deposu& depo, const ekip_ayarlari& ayarlar, const httplib::Request& istek,
            httplib::Response& yanit) {
  const auto ret = [&yanit](const std::string& metin) {
    json_yanit(yanit, 422, json{{"bagli", false}, {"metin", metin}});
  };
  if (!adres::ascii_kucuk_harfle(istek.get_header_value("Content-Type"))
           .starts_with("application/x-www-form-urlencoded")) {
    ret("Bağlantı bilgileri okunamadı.");
    return;
  }
  const std::optional<std::string> sunucu = ic::sunucu_adresi(alan(istek, "sunucu"));
  if (!sunucu) {
    ret("Sunucu adresi geçersiz: https:// ile başlamalı (http:// yalnızca bu bilgisayardaki bir sunucu "
        "için).");
    return;
  }
  const std::string ekip = alan(istek, "ekip");
  if (!ic::ekip_adi_gecerli_mi(ekip)) {
    ret("Ekip adı geçersiz: küçük harfle başlayan bir CouchDB veritabanı adı olmalı (a-z, 0-9 ve _ $ ( ) + - "
        "/).");
    return;
  }
  baglanti b{*sunucu, ekip, alan(istek, "kullanici"), alan(istek, "parola")};
  if (b.kullanici.empty() || b.parola.empty()) {
    ret("Kullanıcı adı ve parola gerekli.");
    return;
  }
  if (const std::optional<std::string> neden = girisi_dene(ayarlar, b)) {
    ret(*neden);
    return;
  }
  try {
    const std::string metin = depo.kaydet(b);
    json d = depo.durum();
    d["metin"] = metin;
    json_yanit(yanit, 200, d);
  } catch (const std::exception& e) {
    const std::string neden = platform::konsol_guvenli(e.what());
    platform::satir_yaz("Ekip bağlantısı kaydedilemedi: " + neden);
    json_yanit(yanit, 500, json{{"bagli", false}, {"metin", "Bağlantı kaydedilemedi: " + neden}});
  }
}

// The places for open /ekip/ requests. A place is held until the answer's
// last byte is written, which for a live feed is long after the handler
// returned.
class akis_yerleri {
 public:
  struct yer {
    std::atomic<std::size_t>& sayac;
    ~yer() { --sayac; }
  };
  std::shared_ptr<yer> al() {
    std::size_t simdiki = acik_.load();
    do {
      if (simdiki >= ACIK_AKIS_SINIRI) return nullptr;
    } while (!acik_.compare_exchange_weak(simdiki, simdiki + 1));
    return std::shared_ptr<yer>(new yer{acik_});
  }

 private:
  std::atomic<std::size_t> acik_{0};
};

// The answer's headers that pass to the page. Authentication headers never
// do: a WWW-Authenticate would make the browser ask the rep for the team's
// password itself, and a cookie of the team's server has no business here.
bool gecen_baslik_mi(const std::string& ad) {
  const std::string k = adres::ascii_kucuk_harfle(ad);
  return k == "etag" || k == "cache-control" || k == "x-couch-request-id";
}

void ilet(baglanti_deposu& depo, akis_yerleri& yerler, const ekip_ayarlari& ayarlar,
          const httplib::Request& istek, httplib::Response& yanit) {
  // The raw target: the decoded path would split an id holding %2F.
  if (!ic::iletilir_mi(istek.method, istek.target)) {
    couch_hatasi(yanit, 403, "forbidden", "Bu istek ekip sunucusuna iletilmez.");
    return;
  }
  const std::optional<baglanti> b = depo.al();
  if (!b) {
    couch_hatasi(yanit, 503, "not_connected", "Ekip bağlantısı yok: önce Ekip ayarlarından bağlanın.");
    return;
  }
  std::shared_ptr<akis_yerleri::yer> yer = yerler.al();
  if (!yer) {
    yanit.set_header("Retry-After", "2");
    couch_hatasi(yanit, 503, "too_many_requests",
                 "Ekip sunucusuna şu an çok fazla istek açık; biraz sonra yeniden denenecek.");
    return;
  }
  const std::string geri = istek.target.substr(5);  // after "/ekip"
  platform::akis_istegi i =
      istek_hazirla(ayarlar, *b, istek.method, "/" + yol_parcasi(b->ekip) + (geri.empty() ? "/" : geri));
  for (const char* ad : {"Content-Type", "Accept"}) {
    if (istek.has_header(ad)) i.basliklar.emplace_back(ad, istek.get_header_value(ad));
  }
  i.govde = istek.body;
  std::shared_ptr<platform::akis> a;
  try {
    a = std::make_shared<platform::akis>(i);
  } catch (const platform::akis_basarisiz& e) {
    const bool gec = e.tur() == platform::akis_hatasi::zaman_asimi;
    couch_hatasi(yanit, gec ? 504 : 502, gec ? "timeout" : "unreachable", ulasim_metni(e));
    return;
  }
  yanit.status = static_cast<int>(a->durum());
  std::string tur = "application/json";
  for (const auto& [ad, deger] : a->basliklar()) {
    if (adres::ascii_kucuk_harfle(ad) == "content-type") {
      tur = deger;
    } else if (gecen_baslik_mi(ad)) {
      yanit.set_header(ad, deger);
    }
  }
  if (istek.method == "HEAD") {
    yanit.set_header("Content-Type", tur);
    return;
  }
  // Passed on piece by piece as it comes, so that a heartbeat of the live
  // feed reaches the page at once.
  yanit.set_chunked_content_provider(
      tur,
      [a](size_t, httplib::DataSink& hedef) {
        std::string parca;
        try {
          if (!a->oku(parca)) {
            hedef.done();
            return true;
          }
        } catch (const platform::akis_basarisiz&) {
          return false;  // the page sees the answer cut off, as it was
        }
        return hedef.write(parca.data(), parca.size());
      },
      [a, yer](bool) mutable {
        // Freed here, on the worker's own thread, which its connection to
        // the team's server belongs to.
        a.reset();
        yer.reset();
      });
}

}  // namespace

bool vekil_yolu_mu(const std::string& yol) { return yol == "/ekip" || yol.starts_with("/ekip/"); }
bool ekip_yolu_mu(const std::string& yol) { return vekil_yolu_mu(yol) || yol == "/ekip-baglantisi"; }

void rotalari_kur(httplib::Server& sunucu, const ekip_ayarlari& ayarlar) {
  // Without a settings folder the program still starts: the rep is told
  // why no connection can be kept.
  std::filesystem::path klasor = ayarlar.klasor;
  std::string klasor_hatasi;
  if (klasor.empty()) {
    try {
      klasor = platform::ayar_klasoru();
    } catch (const std::exception& e) {
      klasor_hatasi = platform::konsol_guvenli(e.what());
      platform::satir_yaz("Ekip bağlantısı kullanılamaz: " + klasor_hatasi);
    }
  }
  auto depo = std::make_shared<baglanti_deposu>(klasor, klasor_hatasi);
  auto yerler = std::make_shared<akis_yerleri>();
  sunucu.Get("/ekip-baglantisi", [depo](const httplib::Request&, httplib::Response& yanit) {
    json_yanit(yanit, 200, depo->durum());
  });
  sunucu.Post("/ekip-baglantisi", [depo, ayarlar](const httplib::Request& istek, httplib::Response& yanit) {
    baglan(*depo, ayarlar, istek, yanit);
  });
  sunucu.Delete("/ekip-baglantisi", [depo](const httplib::Request&, httplib::Response& yanit) {
    depo->kaldir();
    json d = depo->durum();
    d["metin"] = "Bağlantı kaldırıldı.";
    json_yanit(yanit, 200, d);
  });
  const auto vekil = [depo, yerler, ayarlar](const httplib::Request& istek, httplib::Response& yanit) {
    ilet(*depo, *yerler, ayarlar, istek, yanit);
  };
  const char* const yol = R"(/ekip(/.*)?)";
  sunucu.Get(yol, vekil);
  sunucu.Post(yol, vekil);
  sunucu.Put(yol, vekil);
  sunucu.Delete(yol, vekil);
}

}  // namespace app::ekip

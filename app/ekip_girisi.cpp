// Connecting: the login checked against the team's server (_session, then
// the team's database) before it is kept, and the /ekip-baglantisi routes.
#include <httplib.h>

#include "adres/adres.hpp"
#include "app/ekip_ic.hpp"
#include "app/ekip_parcalari.hpp"
#include "platform/konsol.hpp"

namespace app::ekip::ic {

using json = nlohmann::json;

// The database's name as one path segment.
std::string yol_parcasi(const std::string& ad) {
  // Upper-case hex digits, indexed by the high and then the low four bits of a byte.
  static const char* const ONALTILIK = "0123456789ABCDEF";
  std::string s;
  // Read as unsigned char so that a byte above 127 still gives an index from 0 to 15 after the
  // shift; a negative char would index outside the digit table.
  for (unsigned char c : ad) {
    // Everything outside this set is escaped, including characters a valid team name may hold:
    // "a/b+c" becomes "a%2Fb%2Bc", so the slash cannot split the name into two path segments.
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

// Builds a request carrying the connection's credentials and the configured CA file and wait. The
// address is plain concatenation: `yol` must begin with "/", since sunucu_adresi leaves no slash
// at the end of the server's address. Callers set headers and body, and may override the rest.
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

// Turns a transport failure into a sentence for the rep. The exception's own text goes through
// konsol_guvenli before it is put in the message.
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
    // Leaves the switch for the general sentence below it.
    case platform::akis_hatasi::diger:
      break;
  }
  return "Sunucuyla konuşulamadı (" + ayrinti + ").";
}

// Shared by every answer of these routes; no-store keeps the connection's state out of caches, so
// a later GET isn't answered with an old one.
void json_yanit(httplib::Response& yanit, int durum, const json& govde) {
  yanit.status = durum;
  yanit.set_header("Cache-Control", "no-store");
  yanit.set_content(govde.dump(), "application/json; charset=utf-8");
}

namespace {

// Checks the login as the page will use it: the session endpoint for the
// name and password, then the team's database for this user. nullopt when
// it holds; else the reason for the rep.
std::optional<std::string> girisi_dene(const ekip_ayarlari& ayarlar, const baglanti& b) {
  try {
    platform::akis_istegi oturum = istek_hazirla(ayarlar, b, "POST", "/_session");
    // The name and password go in the JSON body here, so the credentials istek_hazirla filled in
    // are emptied. The database request further down keeps them.
    oturum.kullanici.clear();
    oturum.parola.clear();
    oturum.basliklar = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    oturum.govde = json{{"name", b.kullanici}, {"password", b.parola}}.dump();
    // Replaces the configured wait, as the rep is waiting for the form's answer.
    oturum.bekleme_zaman_asimi = std::chrono::seconds(15);
    const platform::kisa_yanit giris = platform::kisa_istek(oturum);
    if (giris.durum == 401 || giris.durum == 403)
      return "Giriş reddedildi: kullanıcı adı ya da parola yanlış.";
    if (giris.durum != 200) {
      return "Sunucu girişe beklenmedik bir yanıt verdi (durum " + std::to_string(giris.durum) +
             "); adresin bir CouchDB sunucusu olduğunu denetleyin.";
    }
    // A good login doesn't prove membership, so the database itself is asked for with the same
    // credentials; here 401 or 403 means this user may not read it.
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

// One field of the URL-encoded body. A missing field comes back as an empty string, so callers
// refuse it just like one left blank.
std::string alan(const httplib::Request& istek, const char* ad) {
  httplib::Params p;
  httplib::detail::parse_query_text(istek.body, p);
  auto it = p.find(ad);
  return it == p.end() ? std::string() : it->second;
}

// Checks run from local to remote: form type, address, team name, empty credentials, then the
// server. Each refusal answers 422 and returns before depo.kaydet, leaving the stored connection
// untouched.
void baglan(baglanti_deposu& depo, const ekip_ayarlari& ayarlar, const httplib::Request& istek,
            httplib::Response& yanit) {
  const auto ret = [&yanit](const std::string& metin) {
    json_yanit(yanit, 422, json{{"bagli", false}, {"metin", metin}});
  };
  // Compared in lower case and by prefix, so a header with "; charset=UTF-8" after the type passes
  // too.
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
  // Takes the trimmed address from sunucu_adresi, not the text as typed.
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
    // Read after kaydet so that the answer describes the connection just stored.
    json d = depo.durum();
    d["metin"] = metin;
    json_yanit(yanit, 200, d);
  } catch (const std::exception& e) {
    // The login held but storing it failed, hence 500 rather than 422; the same reason goes to the
    // console and the page.
    const std::string neden = platform::konsol_guvenli(e.what());
    platform::satir_yaz("Ekip bağlantısı kaydedilemedi: " + neden);
    json_yanit(yanit, 500, json{{"bagli", false}, {"metin", "Bağlantı kaydedilemedi: " + neden}});
  }
}

}  // namespace

// The handlers run long after this function returns, so they hold the store by shared_ptr and
// their own copy of the settings.
void baglanti_rotalarini_kur(httplib::Server& sunucu, const std::shared_ptr<baglanti_deposu>& depo,
                             const ekip_ayarlari& ayarlar) {
  sunucu.Get("/ekip-baglantisi", [depo](const httplib::Request&, httplib::Response& yanit) {
    json_yanit(yanit, 200, depo->durum());
  });
  sunucu.Post("/ekip-baglantisi", [depo, ayarlar](const httplib::Request& istek, httplib::Response& yanit) {
    baglan(*depo, ayarlar, istek, yanit);
  });
  sunucu.Delete("/ekip-baglantisi", [depo](const httplib::Request&, httplib::Response& yanit) {
    // Removed first, so the state sent back is the one after removal.
    depo->kaldir();
    json d = depo->durum();
    d["metin"] = "Bağlantı kaldırıldı.";
    json_yanit(yanit, 200, d);
  });
}

}  // namespace app::ekip::ic

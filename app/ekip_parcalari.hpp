#pragma once
// What the team routes' files share: the rep's connection and its store, the
// request to the team's server built from it, and the routes each file sets.

#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/ekip.hpp"
#include "platform/akis_istemcisi.hpp"

namespace httplib {
struct Response;
}  // namespace httplib

namespace app::ekip::ic {

// A connection the rep made and the program uses.
struct baglanti {
  std::string sunucu;
  std::string ekip;
  std::string kullanici;
  std::string parola;
};

// The connection and what the page is told about it, shared by every
// worker. Saved whole on every change; the password never reaches the
// file in the clear.
class baglanti_deposu {
 public:
  // Reads the connection saved in `klasor`, if any; an empty `klasor` keeps
  // none, for the reason `klasor_hatasi`.
  baglanti_deposu(std::filesystem::path klasor, std::string klasor_hatasi);

  std::optional<baglanti> al() const;
  nlohmann::json durum() const;
  // Saves `b` and uses it from now on; the text the rep is told.
  std::string kaydet(const baglanti& b);
  void kaldir();

 private:
  void yukle();
  void ayir(const std::filesystem::path& yol);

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

// A request to the team's server at `yol` (from the server's root) with the
// rep's login and the settings' trust and time-outs.
platform::akis_istegi istek_hazirla(const ekip_ayarlari& ayarlar, const baglanti& b,
                                    const std::string& yontem, const std::string& yol);

// The database's name as one path segment.
std::string yol_parcasi(const std::string& ad);

// Why the team's server could not be reached, for the rep.
std::string ulasim_metni(const platform::akis_basarisiz& e);

void json_yanit(httplib::Response& yanit, int durum, const nlohmann::json& govde);

// GET, POST and DELETE /ekip-baglantisi: what the page is told, connecting
// (the login checked first) and forgetting.
void baglanti_rotalarini_kur(httplib::Server& sunucu, const std::shared_ptr<baglanti_deposu>& depo,
                             const ekip_ayarlari& ayarlar);

// The /ekip/ route, forwarding to the connected team's database.
void vekili_kur(httplib::Server& sunucu, const std::shared_ptr<baglanti_deposu>& depo,
                const ekip_ayarlari& ayarlar);

}  // namespace app::ekip::ic

// The team's routes set up on the program's server: the connection's store
// read at start, the connection's routes and the forwarding route.
#include "app/ekip.hpp"

#include <httplib.h>

#include <memory>

#include "app/ekip_parcalari.hpp"
#include "platform/ekip_kasasi.hpp"
#include "platform/konsol.hpp"

namespace app::ekip {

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
  auto depo = std::make_shared<ic::baglanti_deposu>(klasor, klasor_hatasi);
  ic::baglanti_rotalarini_kur(sunucu, depo, ayarlar);
  ic::vekili_kur(sunucu, depo, ayarlar);
}

}  // namespace app::ekip

#include "tarayici/profil.hpp"

#include <chrono>
#include <system_error>
#include <thread>

#include "platform/alt_surec.hpp"
#include "platform/hata.hpp"
#include "platform/yol.hpp"

namespace tarayici::ic {
namespace {

// A profile directory can still be written to for a moment by Chromium's
// helper processes when the browser process itself was killed.
constexpr int SILME_DENEMESI = 20;
constexpr std::chrono::milliseconds SILME_ARALIGI{50};

}  // namespace

std::filesystem::path profil_olustur() { return platform::gecici_klasor_olustur(PROFIL_ONEKI); }

std::filesystem::path tekillik_klasoru(const std::filesystem::path& profil) {
  std::error_code ec;
  auto soket = std::filesystem::read_symlink(profil / "SingletonSocket", ec);
  if (ec || !soket.is_absolute()) return {};
  auto klasor = soket.parent_path();
  if (!std::filesystem::equivalent(klasor.parent_path(), profil.parent_path(), ec) || ec) return {};
  return klasor;
}

void profili_sil(const std::filesystem::path& profil) {
  std::error_code ec;
  std::filesystem::remove_all(tekillik_klasoru(profil), ec);  // best effort: it holds only a socket
  for (int i = 0; i < SILME_DENEMESI; ++i) {
    ec.clear();
    std::filesystem::remove_all(profil, ec);
    if (!ec) return;
    std::this_thread::sleep_for(SILME_ARALIGI);
  }
  throw platform::hata("Tarayıcı profil klasörü silinemedi: " + platform::yol_metni(profil) + " (" +
                       ec.message() + ")");
}

}  // namespace tarayici::ic

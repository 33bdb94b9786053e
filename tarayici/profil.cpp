#include "tarayici/profil.hpp"

#include <chrono>
#include <system_error>
#include <thread>

#include "platform/alt_surec.hpp"
#include "platform/gecici_klasor.hpp"
#include "platform/hata.hpp"
#include "platform/surecler.hpp"
#include "platform/yetki.hpp"
#include "platform/yol.hpp"
#include "tarayici/tarayici.hpp"

namespace tarayici::ic {
namespace {

// A profile directory can still be written to for a moment by Chromium's
// helper processes when the browser process itself was killed.
constexpr int SILME_DENEMESI = 20;
constexpr std::chrono::milliseconds SILME_ARALIGI{50};

}  // namespace

bool kilit_sahibi_yasiyor(const std::string& kilit) {
  const size_t tire = kilit.rfind('-');
  if (tire == std::string::npos || tire + 1 == kilit.size()) return true;  // unreadable: leave it
  const std::string sunucu = kilit.substr(0, tire), numara = kilit.substr(tire + 1);
  if (numara.size() > 9 || numara.find_first_not_of("0123456789") != std::string::npos) return true;
  // A lock taken on another machine names a process we cannot see (a
  // temporary folder shared between machines): it is left to that machine.
  const std::string bu_bilgisayar = platform::bilgisayar_adi();
  if (bu_bilgisayar.empty() || sunucu != bu_bilgisayar) return true;
  return platform::surec_calisiyor_mu(std::stoi(numara));
}

int artiklari_temizle(const std::filesystem::path& gecici) {
  namespace fs = std::filesystem;
  int silinen = 0;
  std::error_code ec;
  const auto simdi = fs::file_time_type::clock::now();
  // Entries come and go while the folder is read (other searches make and
  // remove theirs); an error just ends the look.
  for (fs::directory_iterator g(gecici, ec), son; !ec && g != son; g.increment(ec)) {
    const fs::path profil = g->path();
    if (!platform::yol_metni(profil.filename()).starts_with(PROFIL_ONEKI)) continue;
    std::error_code e;
    if (!fs::is_directory(fs::symlink_status(profil, e)) || !platform::kullanicinin_mi(profil)) continue;
    const fs::path kilit_yolu = profil / "SingletonLock";
    const fs::path kilit = fs::read_symlink(kilit_yolu, e);
    const fs::path kilit_dosyasi = profil / "lockfile";
    if (!e) {
      if (kilit_sahibi_yasiyor(platform::yol_metni(kilit))) continue;
    } else if (fs::exists(fs::symlink_status(kilit_dosyasi, e))) {
      // Chromium on Windows holds its profile with "lockfile" open in a way
      // that lets nobody delete it while it runs; the system closes it when
      // the browser ends, however it ends. One that can be removed is held
      // by nobody.
      fs::remove(kilit_dosyasi, e);
      if (e) continue;
    } else {
      // No lock (yet): fresh, or left by a program that ended before its
      // Chromium took the profile.
      if (fs::exists(fs::symlink_status(kilit_yolu, e))) continue;  // a lock of some other kind
      const auto degisti = fs::last_write_time(profil, e);
      if (e || simdi - degisti < 2 * BASLAMA_ZAMAN_ASIMI) continue;
    }
    const fs::path tekillik = tekillik_klasoru(profil);
    if (!tekillik.empty() && platform::kullanicinin_mi(tekillik)) fs::remove_all(tekillik, e);
    fs::remove_all(profil, e);
    if (!e) ++silinen;
  }
  return silinen;
}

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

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

// How often the sweep looks whether a gone browser's helpers have ended.
constexpr std::chrono::milliseconds YARDIMCI_BAKIS_ARALIGI{20};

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
    // Each step its own error: one left over from an earlier step must never
    // decide a later one.
    std::error_code klasor_hatasi;
    if (!fs::is_directory(fs::symlink_status(profil, klasor_hatasi)) || !platform::kullanicinin_mi(profil))
      continue;
    const fs::path kilit_yolu = profil / "SingletonLock";
    std::error_code kilit_hatasi;
    const fs::path kilit = fs::read_symlink(kilit_yolu, kilit_hatasi);
    const fs::path kilit_dosyasi = profil / "lockfile";
    // Every process of a Chromium, its helpers too, is started on its
    // profile.
    auto uzerinde = [&] {
      return platform::argumanla_calisanlar("--user-data-dir=" + platform::yol_metni(profil));
    };
    std::error_code kilit_dosyasi_hatasi;
    if (!kilit_hatasi) {
      if (kilit_sahibi_yasiyor(platform::yol_metni(kilit))) continue;
      // The browser is gone, but its helpers end only a moment after it and
      // write into the profile on their way out (the network service writes
      // the disk cache's index, making its folders anew): removed before
      // they end, the profile would be back without its lock, and a launch
      // under way is what such a profile is taken for. They are waited for;
      // never ended, since a title is all that names them, and one that
      // outlasts the wait leaves the profile, lock and all, to a later
      // sweep.
      const auto son = std::chrono::steady_clock::now() + KAPANMA_SURESI;
      bool suruyor = !uzerinde().empty();
      while (suruyor && std::chrono::steady_clock::now() < son) {
        std::this_thread::sleep_for(YARDIMCI_BAKIS_ARALIGI);
        suruyor = !uzerinde().empty();
      }
      if (suruyor) continue;
    } else if (fs::exists(fs::symlink_status(kilit_dosyasi, kilit_dosyasi_hatasi))) {
      // Chromium on Windows holds its profile with "lockfile" open in a way
      // that lets nobody delete it while it runs; the system closes it when
      // the browser ends, however it ends. One that can be removed is held
      // by nobody.
      std::error_code silme_hatasi;
      fs::remove(kilit_dosyasi, silme_hatasi);
      if (silme_hatasi) continue;
    } else {
      // No lock (yet): fresh, or left by a program that ended before its
      // Chromium took the profile.
      std::error_code baska_kilit_hatasi;
      if (fs::exists(fs::symlink_status(kilit_yolu, baska_kilit_hatasi)))
        continue;  // a lock of some other kind
      std::error_code zaman_hatasi;
      const auto degisti = fs::last_write_time(profil, zaman_hatasi);
      if (zaman_hatasi || simdi - degisti < 2 * BASLAMA_ZAMAN_ASIMI) continue;
      // A Chromium still starting on it, however slowly, keeps it.
      if (!uzerinde().empty()) continue;
    }
    const fs::path tekillik = tekillik_klasoru(profil);
    std::error_code tekillik_hatasi, profil_hatasi;
    if (!tekillik.empty() && platform::kullanicinin_mi(tekillik)) fs::remove_all(tekillik, tekillik_hatasi);
    fs::remove_all(profil, profil_hatasi);
    if (!profil_hatasi) ++silinen;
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

#pragma once
// Internal to the driver: the state behind one surucu, shared by the files
// of the driver, and the hooks its tests use to see the Chromium it runs.
// The rest of the program goes through tarayici.hpp.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/alt_surec.hpp"
#include "tarayici/baglanti.hpp"
#include "tarayici/iz.hpp"
#include "tarayici/tarayici.hpp"

namespace tarayici {

namespace ic {

// The pipes of a running Chromium as the connection's byte pipe.
class surec_borusu : public bayt_borusu {
 public:
  explicit surec_borusu(platform::alt_surec& surec) : surec_(surec) {}
  platform::boru_durumu yaz(std::string_view veri, saat::time_point son) override {
    return surec_.yaz(veri, son);
  }
  platform::boru_durumu oku(std::string& tampon, saat::time_point son) override {
    return surec_.oku(tampon, son);
  }

 private:
  platform::alt_surec& surec_;
};

// The file in a Chromium's profile that takes its standard error, so that
// it goes with the profile.
inline constexpr const char* HATA_CIKTISI = "chromium-hata-ciktisi.txt";

// For tests: the running Chromium's process id, or -1 when none; its
// profile directory, or empty when none.
int surec_kimligi(const surucu& s);
std::filesystem::path profil_klasoru(const surucu& s);

// What the driver's own files reach behind a surucu.
struct erisim {
  static const surucu::govde& govde(const surucu& s) { return *s.ic_; }
};

}  // namespace ic

// The analyser takes nlohmann::json's destructor, which frees its tree
// without throwing, for one that may throw.
struct surucu::govde {  // NOLINT(bugprone-exception-escape)
  std::unique_ptr<platform::alt_surec> surec;
  std::unique_ptr<ic::surec_borusu> boru;
  std::unique_ptr<ic::baglanti> bag;
  std::filesystem::path profil;
  std::string kullanici_araci;
  ic::json ipuclari;  // Sec-CH-UA metadata to go with kullanici_araci
  // The empty tab Chromium opened at its launch, until yeni_sayfa takes it.
  std::string ilk_sekme;
  // Where the DevTools messages are traced, when they are (surucu::izle).
  std::unique_ptr<ic::iz> iz;

  // The connection of the running browser; throws when none runs or it is
  // broken.
  ic::baglanti& baglanti(const std::string& oturum = "") {
    if (bag) bag->kullanilabilir_olmali(oturum);
    if (!surec || !bag) throw platform::hata("Tarayıcı açık değil");
    return *bag;
  }

  // Ends Chromium if it still runs (after asking it to, for up to `muhlet`;
  // with its helpers after as long again), reaps it and removes its
  // profile directory. The directory stays recorded when it cannot be
  // removed, so that a later call tries again.
  void temizle(std::chrono::milliseconds muhlet = KAPANMA_SURESI);

  // After a failed start, whose failure is the one to report.
  void temizlemeyi_dene();
};

}  // namespace tarayici

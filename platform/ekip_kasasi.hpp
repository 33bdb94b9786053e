#pragma once
// Where the program keeps the rep's connection to the team's server: a
// folder of the user's own, a file written whole or not at all, and the
// password sealed by the system (Linux: the desktop's Secret Service;
// Windows: DPAPI, bound to the user's login).

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The program's settings folder: $XDG_CONFIG_HOME/dorvek (~/.config/dorvek
// when unset) on Linux, %APPDATA%\DORVEK on Windows. Throws platform::hata
// when neither the variable nor a home folder is known.
std::filesystem::path ayar_klasoru();

// Replaces `klasor`/`ad` with `icerik`, or leaves it as it was: the text goes
// to a temporary file beside it, to the disk, and then takes the name. The
// folder is made if missing; on Linux the folder is the user's alone (0700)
// and so is the file (0600). Throws platform::hata on failure.
void ozel_dosyaya_yaz(const std::filesystem::path& klasor, const std::string& ad, const std::string& icerik);

// Which connection a password belongs to.
struct kasa_anahtari {
  std::string sunucu;
  std::string ekip;
  std::string kullanici;
};

// Seals `parola` and gives the text the connection file keeps in its place
// (on Linux only a mark: the password itself goes to the Secret Service).
// nullopt when the system cannot keep it, with the reason in `neden`: the
// caller then keeps the password in memory only.
std::optional<std::string> parolayi_muhurle(const kasa_anahtari& anahtar, const std::string& parola,
                                            std::string& neden);

// The password sealed as `muhur` for `anahtar`; nullopt when it cannot be
// had (no Secret Service, no such entry, another user's seal), with the
// reason in `neden`.
std::optional<std::string> parolayi_ac(const kasa_anahtari& anahtar, const std::string& muhur,
                                       std::string& neden);

// Forgets what parolayi_muhurle kept outside the file, if anything.
void parolayi_unut(const kasa_anahtari& anahtar);

}  // namespace platform

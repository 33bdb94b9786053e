// Who holds a profile on Windows: Chromium there holds its profile with an
// open "lockfile" instead of a SingletonLock link, which the sweep does not
// read yet; until it does, no profile counts as ours to sweep.
#include "tarayici/profil.hpp"

namespace tarayici::ic {

bool kilit_sahibi_yasiyor(const std::string&) { return true; }

bool bizim_mi(const std::filesystem::path&) { return false; }

}  // namespace tarayici::ic

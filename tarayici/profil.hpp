#pragma once
// Internal to the driver: the profile directory of one Chromium, made fresh
// for it under the temporary directory and removed with whatever Chromium
// left beside it.

#include <filesystem>
#include <string>

namespace tarayici::ic {

// The beginning of the name of every profile directory this program makes.
inline constexpr const char* PROFIL_ONEKI = "dorvek-tarayici-";

// A new, empty profile directory that only this user can enter. Throws
// platform::hata when it cannot be made.
std::filesystem::path profil_olustur();

// Chromium keeps the socket that makes it the only instance on its profile
// in a directory of its own beside the profile, in the temporary directory
// it was given, and links it from the profile as SingletonSocket; it
// removes it only when it ends on its own accord. This is that directory,
// or empty when there is no link or it points anywhere but straight under
// the profile's parent.
std::filesystem::path tekillik_klasoru(const std::filesystem::path& profil);

// Removes the profile directory and its single-instance directory; a
// directory still being written to by Chromium's helpers is tried again for
// a moment. Throws platform::hata when the profile cannot be removed.
void profili_sil(const std::filesystem::path& profil);

// Whether the Chromium named by a profile's SingletonLock ("<host>-<pid>")
// may still run: a lock that cannot be read, or that was taken on another
// machine, counts as held; one of this machine as long as its process runs.
bool kilit_sahibi_yasiyor(const std::string& kilit);

// Removes from `gecici` the profile directories made by this program (their
// name begins with PROFIL_ONEKI, they are ours) whose Chromium is gone, each
// with the single-instance directory its SingletonSocket points to. Chromium
// takes a profile with a SingletonLock naming its process (Linux) or with a
// "lockfile" it holds open (Windows): a profile goes when that process is
// gone or that file can be removed. A profile with neither is one whose
// Chromium never got to take it, or whose lockfile went with its browser;
// it goes only once it has been left alone for BASLAMA_ZAMAN_ASIMI twice
// over, since until then a launch may still be under way. Never throws;
// returns how many profiles went.
int artiklari_temizle(const std::filesystem::path& gecici);

}  // namespace tarayici::ic

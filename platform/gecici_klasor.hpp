#pragma once
// The temporary folders of this user: where the program and the browsers it
// starts keep what they throw away after a search.

#include <filesystem>
#include <string>

namespace platform {

// The temporary folder of this user that the program and the browsers it
// starts use: on Linux TMPDIR when it names a directory we can write to,
// otherwise /tmp; on Windows GetTempPathW. Throws platform::hata when none
// is usable.
std::filesystem::path sistem_gecici_klasoru();

// Creates a new, empty directory under sistem_gecici_klasoru() that only
// this user can enter, its name beginning with `onek`. Throws platform::hata
// when it cannot.
std::filesystem::path gecici_klasor_olustur(const std::string& onek);

}  // namespace platform

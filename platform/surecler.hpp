#pragma once
// Other processes of this machine and who owns a file, as far as cleaning
// up after a browser needs them: the helper processes a browser leaves for
// a moment after it ends, and whether the browser that holds a profile
// still runs.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// One process, told apart from a later one that gets the same id.
struct surec_kaydi {
  int kimlik;
  unsigned long long baslangic;  // when it started, in the system's terms
};

// The processes that descend from `kok` right now. Empty on Windows, where
// the job object that holds a child ends its descendants with it.
std::vector<surec_kaydi> torunlari_bul(int kok);

// The processes of this machine, of any user, that run with `arguman` as one
// of their command-line arguments, word for word, or as one word of the
// title a process wrote over its arguments. Empty on Windows, as above.
std::vector<surec_kaydi> argumanla_calisanlar(const std::string& arguman);

// Waits until each of `surecler` has ended or `son` passes, then ends by
// force whichever still runs. Never throws.
void bitmelerini_bekle(const std::vector<surec_kaydi>& surecler, std::chrono::steady_clock::time_point son);

// Whether the process `kimlik` of this machine runs: it exists and has not
// ended (a zombie has). One of another user counts as running.
bool surec_calisiyor_mu(int kimlik);

// This machine's name, as programs write it into their lock files; empty
// when it cannot be had.
std::string bilgisayar_adi();

// Whether the file or folder `yol` (not what a link points to) belongs to
// the user this program runs as. False where the system cannot say.
bool kullanicinin_mi(const std::filesystem::path& yol);

}  // namespace platform

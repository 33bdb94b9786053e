#pragma once
// Test-only: what the stand-in browser needs from the system it runs on, so
// that its own logic is the same on every system.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace test_destek::vekil {

// The program's arguments, argv[0] included, as UTF-8 text.
std::vector<std::string> argumanlar(int argc, char** argv);

// The environment variable `ad` as UTF-8 text, or nothing when it is unset.
std::optional<std::string> ortam(const char* ad);

// This process's id.
long kimlik();

// Starts a copy of this program with the single argument `arguman` and
// returns its process id; -1 when it could not be started. The copy holds our
// pipes on its descriptors 3 and 4 too when `borularla`, as a browser's
// helper could; otherwise it inherits none of them.
long kopya_baslat(const char* arguman, bool borularla);

// Takes the profile folder `profil` as Chromium does: on Windows its
// "lockfile", created afresh and held open until this process ends, so that
// nobody can delete it meanwhile and the system removes it at the end; on
// other systems nothing. Nothing either when the file cannot be made (the
// folder does not exist).
void profili_tut(const std::string& profil);

// Makes the requests to end that a polite program obeys (SIGTERM) do
// nothing; on systems without them, nothing to do.
void bitirme_isteklerini_yoksay();

// Reads at most `boyut` bytes from descriptor `fd`: the count, 0 at the end
// of the pipe, negative on failure.
long oku(int fd, char* tampon, std::size_t boyut);

// Writes all of `veri` to descriptor `fd`; false when the pipe failed.
bool yaz(int fd, const std::string& veri);

}  // namespace test_destek::vekil

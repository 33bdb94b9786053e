#pragma once
// The process itself: ending it at once, its environment, its resource
// directory, and handing an address to the desktop's web browser.

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

// Ends the whole process at once with `durum`: no destructors, no atexit
// handlers, no other thread waited for. Console lines are already out, since
// each one is flushed as it is written.
[[noreturn]] void hemen_cik(int durum);

// Sets `ad` to `deger` in this process's own environment, for code started
// later in this process (and its children). Throws platform::hata on failure.
void ortam_degiskeni_ayarla(const std::string& ad, const std::string& deger);

// The value of the environment variable `ad` as a path (read as the
// system's wide text on Windows, so any folder name comes through), or an
// empty path when it is unset or empty.
std::filesystem::path ortam_yolu(const std::string& ad);

// The directory of the running executable, where templates/ and the browser
// build are installed. Never the current directory. Throws platform::hata
// when it cannot be found.
std::filesystem::path kaynak_klasoru();

// Asks the desktop's default web browser to show `adres`, in a new window
// where the browser supports that. The opener is started directly with an
// argument vector (never through a shell), its output is discarded and it
// inherits none of our descriptors. Returns whether the opener could be
// started at all; callers that do not care ignore it. The opener is reaped
// in the background, so no zombie stays behind.
bool adres_ac(const std::string& adres, bool yeni_pencere);

// Hands the memory that this process has freed but its allocator still
// holds back to the system, in every thread's allocation area. For after a
// rare request that needed much memory: otherwise it stays counted to the
// process until the same area is used that much again.
void bos_bellegi_birak();

// The memory this process holds now, in bytes: its resident set on Linux,
// its private bytes on Windows; 0 when it cannot be read.
std::size_t tutulan_bellek();

}  // namespace platform

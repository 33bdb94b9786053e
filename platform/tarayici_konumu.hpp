#pragma once
// Where the headless browser of a search is installed on this system.

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The packaged Chromium build under `kaynak_klasoru` when it exists (on
// Windows always that one: chrome-win64\chrome.exe); on Linux, when it does
// not, the first Chromium found on PATH; otherwise the packaged build's path,
// which then does not exist.
std::filesystem::path tarayici_bul(const std::filesystem::path& kaynak_klasoru);

// What the rep must do so that a search finds its browser, one or two
// Turkish sentences: on Windows, that the folder chrome-win64 must stand
// beside dorvek.exe (its OKUBENI.txt says what goes in it); on Linux, that
// the chromium package must be installed.
const char* tarayici_kurulum_ogudu();

// The full path of the first executable file named `ad` in the directories
// of PATH (empty entries, the current directory, are passed over); nullopt
// when there is none. On Windows always nullopt: a Windows program runs only
// the browser it ships.
std::optional<std::filesystem::path> yolda_ara(std::string_view ad);

}  // namespace platform

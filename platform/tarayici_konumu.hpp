#pragma once
// Where the headless browser of a search is installed on this system.

#include <filesystem>

namespace platform {

// The packaged Chromium build under `kaynak_klasoru` when it exists (on
// Windows always that one: chrome-win64\chrome.exe); on Linux, when it does
// not, the first Chromium found on PATH; otherwise the packaged build's path,
// which then does not exist.
std::filesystem::path tarayici_bul(const std::filesystem::path& kaynak_klasoru);

}  // namespace platform

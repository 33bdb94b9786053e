// Where a search finds Chromium on Windows: only the Chrome for Testing
// build shipped in the resource directory, never one of the user's own.
#include "platform/tarayici_konumu.hpp"

namespace platform {

std::filesystem::path tarayici_bul(const std::filesystem::path& kaynak_klasoru) {
  return kaynak_klasoru / "chrome-win64" / "chrome.exe";
}

std::optional<std::filesystem::path> yolda_ara(std::string_view) { return std::nullopt; }

}  // namespace platform

// Where a search finds Chromium on Windows: only the Chrome for Testing
// build shipped in the resource directory, never one of the user's own.
#include "platform/tarayici_konumu.hpp"

namespace platform {

std::filesystem::path tarayici_bul(const std::filesystem::path& kaynak_klasoru) {
  return kaynak_klasoru / "chrome-win64" / "chrome.exe";
}

const char* tarayici_kurulum_ogudu() {
  return "chrome-win64 klasörü dorvek.exe ile aynı klasörde olmalı ve içinde chrome.exe bulunmalı; içine ne "
         "açılacağını chrome-win64 klasöründeki OKUBENI.txt anlatır.";
}

std::optional<std::filesystem::path> yolda_ara(std::string_view) { return std::nullopt; }

}  // namespace platform

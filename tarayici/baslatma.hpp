#pragma once
// Internal to the driver: how Chromium is started and what it says it is.
// Pure functions, so that the flags and the browser's face to sites can be
// checked without starting one.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tarayici::ic {

// What the pages are asked for: the Turkish interface, as a Turkish user's
// browser would ask for it.
inline constexpr const char* DIL = "tr-TR";
inline constexpr const char* KABUL_EDILEN_DILLER = "tr-TR,tr";

// A desktop-sized window, so that sites lay out as they do for a user (a
// narrow window hides a map site's result list behind a menu).
inline constexpr const char* PENCERE_BOYUTU = "1366,768";

// The command line after the executable: headless, spoken to over
// --remote-debugging-pipe, with `profil` as its profile directory, without
// the sandbox when `yonetici` (Chromium's sandbox refuses to start as root),
// opening about:blank.
std::vector<std::string> bayraklar(const std::filesystem::path& profil, bool yonetici);

// `bayraklar` with every --enable-features= flag made one, standing where
// the first stood and naming each feature once in the order first named;
// the same for --disable-features=. Chromium takes only the last flag of
// each, so a second one would silently undo the first.
std::vector<std::string> ozellikleri_birlestir(const std::vector<std::string>& bayraklar);

// Chromium's own user agent with every "HeadlessChrome" made "Chrome".
std::string normal_kullanici_araci(std::string ua);

// The client hints (userAgentMetadata of Emulation.setUserAgentOverride)
// that go with the user agent `ua` of the browser whose Browser.getVersion
// product is `urun` ("Chrome/156.0.8078.149").
nlohmann::json istemci_ipuclari(const std::string& urun, const std::string& ua);

}  // namespace tarayici::ic

#include "tarayici/baslatma.hpp"

#include "platform/yol.hpp"

namespace tarayici::ic {

using json = nlohmann::json;

std::vector<std::string> bayraklar(const std::filesystem::path& profil, bool yonetici) {
  std::vector<std::string> b = {
      "--headless",
      "--remote-debugging-pipe",
      "--user-data-dir=" + platform::yol_metni(profil),
      // A fresh profile would otherwise greet the user and ask questions.
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-default-apps",
      "--disable-extensions",
      // No traffic of the browser's own: on a closed network it only fails
      // slowly, and elsewhere it is none of a search's business.
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-breakpad",
      "--disable-domain-reliability",
      "--disable-client-side-phishing-detection",
      "--metrics-recording-only",
      "--no-pings",
      "--disable-features=Translate,MediaRouter,OptimizationHints,DialMediaRouteProvider",
      // No desktop keyring: asking it can block on a desktop without one.
      "--password-store=basic",
      "--disable-gpu",
      // Nothing to keep for a next time: the profile is thrown away.
      "--disable-gpu-shader-disk-cache",
      "--mute-audio",
      // A headless page counts as hidden; its timers and scripts must run at
      // full speed, since results appear by script after the load.
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
      // Work a search has no use for: the experiments a development build
      // would switch on, extensions' background pages, the watch for hung
      // pages (ours are bounded by our own deadlines), keeping left pages
      // alive for going back, services started for later, and the
      // search-engine question of a first run.
      "--disable-field-trial-config",
      "--disable-component-extensions-with-background-pages",
      "--disable-hang-monitor",
      "--disable-back-forward-cache",
      "--no-service-autorun",
      "--disable-search-engine-choice-screen",
      std::string("--window-size=") + PENCERE_BOYUTU,
      std::string("--lang=") + DIL,
      std::string("--accept-lang=") + KABUL_EDILEN_DILLER,
  };
  if (yonetici) b.emplace_back("--no-sandbox");
  b.emplace_back("about:blank");
  return b;
}

std::string normal_kullanici_araci(std::string ua) {
  // Sites serve reduced pages to a browser that says it is headless.
  const std::string basliksiz = "HeadlessChrome";
  for (auto yer = ua.find(basliksiz); yer != std::string::npos; yer = ua.find(basliksiz, yer)) {
    ua.replace(yer, basliksiz.size(), "Chrome");
  }
  return ua;
}

// An overridden user agent without these would make Chromium send no
// Sec-CH-UA headers at all, which no ordinary Chrome does. They say what
// Chromium itself says: its name and version, and the system the user agent
// names.
json istemci_ipuclari(const std::string& urun, const std::string& ua) {
  std::string surum = urun.substr(urun.find('/') + 1);  // "Chrome/156.0.8078.149"
  std::string ana = surum.substr(0, surum.find('.'));
  std::string sistem = ua.find("Windows") != std::string::npos     ? "Windows"
                       : ua.find("Macintosh") != std::string::npos ? "macOS"
                                                                   : "Linux";
  return {{"brands", json::array({{{"brand", "Chromium"}, {"version", ana}}})},
          {"fullVersionList", json::array({{{"brand", "Chromium"}, {"version", surum}}})},
          {"platform", sistem},
          {"platformVersion", ""},
          {"architecture", "x86"},
          {"bitness", "64"},
          {"model", ""},
          {"mobile", false}};
}

}  // namespace tarayici::ic

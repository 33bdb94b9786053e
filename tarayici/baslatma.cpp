#include "tarayici/baslatma.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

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
      // Chromium's helpers folded into fewer processes (a search measured 6
      // instead of 9, about 15% less anonymous and shared memory, less
      // processor time, every listing still read):
      // - the network service on a thread of the browser process: a search
      //   loads one site, and the process of its own would only cost memory;
      "--enable-features=NetworkServiceInProcess2",
      // - no renderer started ahead for a next page that never comes: a
      //   search opens one page and navigates it once;
      "--disable-features=SpareRendererForSitePerProcess",
      // - with the GPU off, what is left of it (software compositing) on a
      //   thread of the browser process too.
      "--in-process-gpu",
      // (Not --no-zygote: every renderer would then start on its own and
      // share nothing with its siblings; it measured about 40 MB more.)
      // (Not --incognito: side by side with searches interleaved it was no
      // faster per listing or per search, and held some 5% less memory.)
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
  return ozellikleri_birlestir(b);
}

std::vector<std::string> ozellikleri_birlestir(const std::vector<std::string>& bayraklar) {
  static const std::string ONEKLER[] = {"--enable-features=", "--disable-features="};
  std::vector<std::string> sonuc;
  // For each prefix: where its one flag stands in `sonuc`, and its names.
  std::optional<size_t> yer[2];
  std::vector<std::string> adlar[2];
  for (const std::string& bayrak : bayraklar) {
    size_t tur = 0;
    while (tur < 2 && !bayrak.starts_with(ONEKLER[tur])) ++tur;
    if (tur == 2) {
      sonuc.push_back(bayrak);
      continue;
    }
    if (!yer[tur]) {
      yer[tur] = sonuc.size();
      sonuc.emplace_back();
    }
    std::string_view liste = std::string_view(bayrak).substr(ONEKLER[tur].size());
    while (!liste.empty()) {
      const size_t virgul = std::min(liste.find(','), liste.size());
      const std::string ad(liste.substr(0, virgul));
      if (!ad.empty() && std::find(adlar[tur].begin(), adlar[tur].end(), ad) == adlar[tur].end())
        adlar[tur].push_back(ad);
      liste.remove_prefix(std::min(virgul + 1, liste.size()));
    }
  }
  for (size_t tur = 0; tur < 2; ++tur) {
    if (!yer[tur]) continue;
    std::string& bayrak = sonuc[*yer[tur]];
    bayrak = ONEKLER[tur];
    for (size_t i = 0; i < adlar[tur].size(); ++i) bayrak += (i ? "," : "") + adlar[tur][i];
  }
  return sonuc;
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

// libFuzzer target: the DevTools connection reading whatever bytes a
// Chromium could send. The first byte sets where the pipe cuts the rest into
// reads; the connection then sends commands, waits for replies and events
// and takes part in the dialogs the bytes ask for. Any failure must be a
// platform::hata; nothing else may escape, crash or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tarayici/baglanti.hpp"
#include "tarayici/sahte_boru.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut) {
  using namespace tarayici::ic;
  if (boyut == 0) return 0;
  const size_t parca = veri[0] % 64 + 1;
  const std::string akis(reinterpret_cast<const char*>(veri + 1), boyut - 1);
  sahte_boru boru;
  for (size_t i = 0; i < akis.size(); i += parca) boru.gelecek.push_back(akis.substr(i, parca));
  boru.kapali = veri[0] & 0x80;

  // No wait is real: a read with nothing left says the deadline passed.
  baglanti b(boru, std::chrono::milliseconds(0));
  auto yuklendi = [](const json& o) { return metin_alani(o, "method") == "Page.loadEventFired"; };
  for (int tur = 0; tur < 8 && b.kirik().empty() && !boru.gelecek.empty(); ++tur) {
    try {
      b.komut("Browser.getVersion");
    } catch (const platform::hata&) {
    }
    try {
      b.islem_basladi("S");
      b.komutlar({{"Runtime.evaluate", {{"expression", "1"}}}, {"Input.dispatchMouseEvent", json::object()}},
                 "S");
    } catch (const platform::hata&) {
    }
    try {
      b.olay_bekle("S", b.islem_basi("S"), yuklendi, "Page.loadEventFired", saat::now());
    } catch (const platform::hata&) {
    }
    b.olaylari_unut("T");
  }
  return 0;
}

// Test-only: a stand-in for the browser that speaks just enough of the
// DevTools pipe for the child-process layer to be tested without Chromium.
// It reads NUL-ended JSON commands on descriptor 3 and answers each on
// descriptor 4 with {"id":N,"result":{...}}, the result telling what the
// stand-in itself sees: the method it was sent, its arguments, its
// temporary-folder variables, its process id and that of its own child.
//
// Its first argument may change how it behaves:
//   --asil              reads every command and answers none
//   --ilk-mesajda-ol    ends (status 3) as soon as the first command is in
//   --hic-okuma         never reads, so that our writes fill the pipe
//   --torun-baslat      starts a copy of itself that waits forever, then
//                       answers as usual, naming the copy as "torun"
//   --torunla-ol        the same, but the copy holds our pipes, and we end
//                       (status 3) at the second command
//   --inatci            (anywhere) ignores SIGTERM and the end of the pipe,
//                       so that only a forced end stops it
//   --hata-yaz          (anywhere) first writes one line to its standard
//                       error, as Chromium says why it ends
// VEKIL_TARAYICI_KIP in its environment names the behaviour instead, for a
// stand-in that a program starts with Chromium's own arguments. Given
// --user-data-dir=FOLDER (anywhere) of a folder that exists, it takes that
// profile as Chromium does on Windows, with a "lockfile" held open until it
// ends.
// Like Chromium it ends by itself at the end of its command pipe, unless it
// is --inatci.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "test_destek/vekil_tarayici_os.hpp"

namespace vekil = test_destek::vekil;
using json = nlohmann::json;

namespace {

constexpr int KOMUT_FD = 3;
constexpr int CEVAP_FD = 4;

[[noreturn]] void sonsuza_bekle() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

json gecici_degiskenler() {
  json g = json::object();
  for (const char* ad : {"TMPDIR", "TEMP", "TMP"}) {
    auto d = vekil::ortam(ad);
    g[ad] = d ? json(*d) : json(nullptr);
  }
  return g;
}

int calis(int argc, char** argv) {
  std::vector<std::string> argumanlar = vekil::argumanlar(argc, argv);
  auto var_mi = [&](const char* bayrak) {
    for (size_t i = 1; i < argumanlar.size(); ++i) {
      if (argumanlar[i] == bayrak) return true;
    }
    return false;
  };
  std::string kip = argumanlar.size() > 1 ? argumanlar[1] : "";
  if (auto k = vekil::ortam("VEKIL_TARAYICI_KIP")) kip = *k;
  const std::string PROFIL_BAYRAGI = "--user-data-dir=";
  for (size_t i = 1; i < argumanlar.size(); ++i) {
    if (argumanlar[i].starts_with(PROFIL_BAYRAGI))
      vekil::profili_tut(argumanlar[i].substr(PROFIL_BAYRAGI.size()));
  }
  if (var_mi("--hata-yaz")) {
    std::fputs("vekil_tarayici: hata çıktısı ğüşİ\n", stderr);
    std::fflush(stderr);
  }
  bool inatci = var_mi("--inatci");
  if (inatci) vekil::bitirme_isteklerini_yoksay();
  if (kip == "--bekle" || kip == "--hic-okuma") sonsuza_bekle();

  long torun = -1;
  if (kip == "--torun-baslat" || kip == "--torunla-ol") {
    torun = vekil::kopya_baslat("--bekle", kip == "--torunla-ol");
    if (torun < 0) return 4;
  }
  int komutlar = 0;

  std::string gelen;
  char parca[4096];
  for (;;) {
    long n = vekil::oku(KOMUT_FD, parca, sizeof parca);
    if (n <= 0) {
      if (inatci) sonsuza_bekle();
      return n == 0 ? 0 : 5;
    }
    gelen.append(parca, static_cast<size_t>(n));
    size_t son;
    while ((son = gelen.find('\0')) != std::string::npos) {
      std::string mesaj = gelen.substr(0, son);
      gelen.erase(0, son + 1);
      ++komutlar;
      if (kip == "--ilk-mesajda-ol" || (kip == "--torunla-ol" && komutlar == 2)) return 3;
      if (kip == "--asil") continue;
      json komut = json::parse(mesaj, nullptr, false);
      json cevap;
      cevap["id"] = komut.is_object() && komut.contains("id") ? komut["id"] : json(nullptr);
      cevap["result"] = {
          {"method", komut.is_object() ? komut.value("method", "") : ""},
          {"argv", argumanlar},
          {"gecici", gecici_degiskenler()},
          {"kimlik", vekil::kimlik()},
          {"torun", torun},
      };
      if (!vekil::yaz(CEVAP_FD, cevap.dump() + '\0')) return 6;
    }
  }
}

}  // namespace

// Whatever throws (a JSON value of an unexpected type, no memory) ends the
// stand-in with a status of its own and the reason, not through
// std::terminate.
int main(int argc, char** argv) {
  try {
    return calis(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vekil_tarayici: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "vekil_tarayici: unknown exception\n");
  }
  return 7;
}

// Test-only: a program that ends at once while a child of its own runs. It
// is started as a child process itself (so it has descriptors 3 and 4), starts
// the stand-in browser with a child of its own, passes on the stand-in's first
// answer (which names the stand-in and its child), and ends itself at once,
// as the program's close control does, without a destructor running. The
// stand-in is stubborn: it would stay at the end of its pipe, so only the
// system can end it.

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <string>

#include "platform/alt_surec.hpp"
#include "platform/yol.hpp"

namespace {

[[noreturn]] void hemen_bitir(int durum) {
#ifdef _WIN32
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(durum));
#endif
  ::_exit(durum);
}

void ilet(const std::string& veri) {
#ifdef _WIN32
  (void)::_write(4, veri.data(), static_cast<unsigned>(veri.size()));
#else
  (void)!::write(4, veri.data(), veri.size());
#endif
}

}  // namespace

int main() {
  auto son = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto vekil =
      new platform::alt_surec(platform::metinden_yol(DORVEK_VEKIL_TARAYICI), {"--torun-baslat", "--inatci"});
  std::string cevap;
  if (vekil->yaz(std::string("{\"id\":1,\"method\":\"Yardimci\"}") + '\0', son) !=
      platform::boru_durumu::tamam) {
    hemen_bitir(2);
  }
  while (cevap.find('\0') == std::string::npos) {
    if (vekil->oku(cevap, son) != platform::boru_durumu::tamam) hemen_bitir(3);
  }
  ilet(cevap.substr(0, cevap.find('\0') + 1));
  hemen_bitir(0);
}

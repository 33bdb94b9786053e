// Starts a driver, says which Chromium it started, and ends the process at
// once, as the program does on its close control: no destructor, no durdur.
// With "bekle" after the browser's path it waits instead, to be killed in
// the middle of its work.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "tarayici/tarayici.hpp"
#include "tarayici/tarayici_ic.hpp"

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "bekle")) return 2;
  try {
    tarayici::surucu s;
    s.baslat(argv[1]);
    s.yeni_sayfa();
    std::printf("%d %s\n", tarayici::ic::surec_kimligi(s), tarayici::ic::profil_klasoru(s).c_str());
    std::fflush(stdout);
    // Asked to wait: until a signal ends it.
    if (argc == 3) {
      for (;;) ::pause();
    }
    ::_exit(0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

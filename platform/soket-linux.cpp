#include "platform/soket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace platform {

// /proc/net/tcp lists each connection of this network namespace as
// "sl: local remote st ...", an address as the hex of its four bytes as the
// kernel stores them and the port in hex: 127.0.0.1:5000 is 0100007F:1388
// on a little-endian machine. State 01 is ESTABLISHED; a peer that closed
// leaves ours in CLOSE_WAIT (08), and a reset one is no longer listed.
bool baglanti_suruyor_mu(const std::string& yerel_adres, int yerel_port, const std::string& uzak_adres,
                         int uzak_port) {
  in_addr yerel{}, uzak{};
  if (::inet_pton(AF_INET, yerel_adres.c_str(), &yerel) != 1 ||
      ::inet_pton(AF_INET, uzak_adres.c_str(), &uzak) != 1) {
    return true;
  }
  char aranan[64];
  std::snprintf(aranan, sizeof aranan, "%08X:%04X %08X:%04X ", yerel.s_addr,
                static_cast<unsigned>(yerel_port), uzak.s_addr, static_cast<unsigned>(uzak_port));
  const int fd = ::open("/proc/net/tcp", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  std::string tablo;
  char parca[16384];
  for (ssize_t n; (n = ::read(fd, parca, sizeof parca)) > 0;) tablo.append(parca, static_cast<size_t>(n));
  ::close(fd);
  if (tablo.empty()) return true;
  // An earlier connection between the same two ports may still be listed
  // as closing beside the one that holds them now.
  for (size_t yer = tablo.find(aranan); yer != std::string::npos; yer = tablo.find(aranan, yer + 1)) {
    if (tablo.compare(yer + std::strlen(aranan), 2, "01") == 0) return true;
  }
  return false;
}

}  // namespace platform

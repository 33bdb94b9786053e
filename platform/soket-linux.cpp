#include "platform/soket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace platform {
namespace {

// The kernel's own answer for one TCP connection, looked up by its ends
// through the socket-diagnostics netlink: whether it is established, or
// nullopt when it was not found (reset and gone) or the question could not
// be asked (no such facility in this kernel).
std::optional<bool> diag_kurulu_mu(const in_addr& yerel, int yerel_port, const in_addr& uzak, int uzak_port) {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  struct {
    nlmsghdr baslik;
    inet_diag_req_v2 istek;
  } soru{};
  soru.baslik.nlmsg_len = sizeof soru;
  soru.baslik.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  soru.baslik.nlmsg_flags = NLM_F_REQUEST;
  soru.istek.sdiag_family = AF_INET;
  soru.istek.sdiag_protocol = IPPROTO_TCP;
  soru.istek.idiag_states = ~0U;
  soru.istek.id.idiag_sport = htons(static_cast<uint16_t>(yerel_port));
  soru.istek.id.idiag_dport = htons(static_cast<uint16_t>(uzak_port));
  soru.istek.id.idiag_src[0] = yerel.s_addr;
  soru.istek.id.idiag_dst[0] = uzak.s_addr;
  soru.istek.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  soru.istek.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  std::optional<bool> sonuc;
  alignas(nlmsghdr) char yanit[8192];
  if (::send(fd, &soru, sizeof soru, 0) == static_cast<ssize_t>(sizeof soru)) {
    const ssize_t n = ::recv(fd, yanit, sizeof yanit, 0);
    const auto* m = reinterpret_cast<const nlmsghdr*>(yanit);
    if (n >= static_cast<ssize_t>(sizeof(nlmsghdr)) && NLMSG_OK(m, static_cast<unsigned>(n))) {
      if (m->nlmsg_type == SOCK_DIAG_BY_FAMILY && m->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        sonuc = reinterpret_cast<const inet_diag_msg*>(NLMSG_DATA(m))->idiag_state == TCP_ESTABLISHED;
      }
    }
  }
  ::close(fd);
  return sonuc;
}

// /proc/net/tcp lists each connection of this network namespace as
// "sl: local remote st ...", an address as the hex of its four bytes as the
// kernel stores them and the port in hex: 127.0.0.1:5000 is 0100007F:1388
// on a little-endian machine; state 01 is ESTABLISHED. Reading it walks
// every bucket of the kernel's connection table (milliseconds on a machine
// with much memory), so it is asked only when the direct question found
// nothing.
bool tablodan_kurulu_mu(const in_addr& yerel, int yerel_port, const in_addr& uzak, int uzak_port) {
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

}  // namespace

// A peer that closed leaves ours in CLOSE_WAIT; a reset one is no longer
// known to the kernel at all.
bool baglanti_suruyor_mu(const std::string& yerel_adres, int yerel_port, const std::string& uzak_adres,
                         int uzak_port) {
  in_addr yerel{}, uzak{};
  if (::inet_pton(AF_INET, yerel_adres.c_str(), &yerel) != 1 ||
      ::inet_pton(AF_INET, uzak_adres.c_str(), &uzak) != 1) {
    return true;
  }
  if (const std::optional<bool> kurulu = diag_kurulu_mu(yerel, yerel_port, uzak, uzak_port)) return *kurulu;
  return tablodan_kurulu_mu(yerel, yerel_port, uzak, uzak_port);
}

}  // namespace platform

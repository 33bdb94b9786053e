/*
 * Sends a caller's bytes over a fresh loopback socket with poll-guarded writes, then gathers the
 * answer until the stream ends or a deadline passes.
 */
#include "test_destek/ham_istek.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace test_destek {

ham_yanit ham_gonder(int port, const std::string& istek) {
  ham_yanit y;
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return y;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    ::close(s);
    return y;
  }
  for (size_t gonderilen = 0; gonderilen < istek.size();) {
    pollfd p{s, POLLOUT, 0};
    if (::poll(&p, 1, 2000) <= 0) break;
    // MSG_NOSIGNAL turns a write to a connection the server has already closed into an error
    // return; otherwise SIGPIPE would end the test process.
    ssize_t n = ::send(s, istek.data() + gonderilen, istek.size() - gonderilen, MSG_NOSIGNAL);
    if (n <= 0) break;
    gonderilen += static_cast<size_t>(n);
  }
  const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char tampon[4096];
  while (std::chrono::steady_clock::now() < son) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    ssize_t n = ::recv(s, tampon, sizeof(tampon), 0);
    // Zero is an orderly close and a negative value an error such as a reset; both count as
    // closed, and metin keeps what came before.
    if (n <= 0) {
      y.kapandi = true;
      break;
    }
    y.metin.append(tampon, static_cast<size_t>(n));
  }
  ::close(s);
  return y;
}

}  // namespace test_destek

/*
 * Does one raw exchange with a loopback server through Winsock, writing until the request is out
 * or refused and then reading against a deadline.
 */
#include "test_destek/ham_istek.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>

namespace test_destek {

ham_yanit ham_gonder(int port, const std::string& istek) {
  ham_yanit y;
  // The server under test has started Winsock already; this keeps the
  // count balanced either way.
  WSADATA veri;
  if (::WSAStartup(MAKEWORD(2, 2), &veri) != 0) return y;
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    ::WSACleanup();
    return y;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    ::closesocket(s);
    ::WSACleanup();
    return y;
  }
  for (size_t gonderilen = 0; gonderilen < istek.size();) {
    WSAPOLLFD p{s, POLLOUT, 0};
    if (::WSAPoll(&p, 1, 2000) <= 0) break;
    int n = ::send(s, istek.data() + gonderilen, static_cast<int>(istek.size() - gonderilen), 0);
    // A failed send ends only the writing: the server may have answered before it closed, so the
    // reading below still runs.
    if (n <= 0) break;
    gonderilen += static_cast<size_t>(n);
  }
  const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char tampon[4096];
  while (std::chrono::steady_clock::now() < son) {
    WSAPOLLFD p{s, POLLIN, 0};
    // A poll that times out after 200 ms leads back to the deadline check, so a silent server is
    // given up after about 10 s with kapandi still false.
    if (::WSAPoll(&p, 1, 200) <= 0) continue;
    int n = ::recv(s, tampon, sizeof(tampon), 0);
    if (n <= 0) {
      y.kapandi = true;
      break;
    }
    y.metin.append(tampon, static_cast<size_t>(n));
  }
  ::closesocket(s);
  ::WSACleanup();
  return y;
}

}  // namespace test_destek

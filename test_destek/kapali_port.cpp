/*
 * Reserves a loopback port by binding a socket and leaving out listen, so the kernel answers
 * connection attempts with a refusal.
 */
#include "test_destek/kapali_port.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace test_destek {

kapali_port::kapali_port() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in yer{};
  yer.sin_family = AF_INET;
  yer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t uzunluk = sizeof yer;
  // Port 0 in the zeroed address makes the kernel pick a free one, which getsockname then reports.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&yer), sizeof yer) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&yer), &uzunluk) != 0) {
    // The destructor does not run when a constructor throws.
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("kapalı port alınamadı");
  }
  port_ = ntohs(yer.sin_port);
}

kapali_port::~kapali_port() { ::close(fd_); }

std::string kapali_port::adres() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

}  // namespace test_destek

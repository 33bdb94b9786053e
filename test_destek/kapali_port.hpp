#pragma once
// Test-only: an address on loopback that refuses every connection.

#include <string>

namespace test_destek {

// A port on 127.0.0.1 that is bound but never listens: every connection to
// it is refused at once, and no other program can take it while the object
// lives. Throws std::runtime_error when no port can be had.
class kapali_port {
 public:
  kapali_port();
  ~kapali_port();
  kapali_port(const kapali_port&) = delete;
  kapali_port& operator=(const kapali_port&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/"
  std::string adres() const;

 private:
  int fd_;
  int port_ = 0;
};

}  // namespace test_destek

#pragma once
// Test-only: a cpp-httplib server served on loopback on a thread of its own.

#include <atomic>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace test_destek {

// Serves `sunucu`, which the caller owns and keeps alive longer than this
// object, on 127.0.0.1 at a port the kernel picks. Routes go on the server
// before baslat(); bagla() alone lets a test learn the port first (for
// routes that must know it). The destructor stops and joins as durdur()
// does, so no path leaves the thread running.
class yerel_sunucu {
 public:
  explicit yerel_sunucu(httplib::Server& sunucu) : sunucu_(sunucu) {}
  ~yerel_sunucu();
  yerel_sunucu(const yerel_sunucu&) = delete;
  yerel_sunucu& operator=(const yerel_sunucu&) = delete;

  // Binds and returns the port. Throws std::runtime_error when no port can
  // be had, or when called twice.
  int bagla();

  // Binds unless bagla() has, then serves on a thread of its own and
  // returns the port once the server counts as running: connections made
  // from then on are accepted, and durdur() is heard. Throws
  // std::runtime_error when the server ends at once instead.
  int baslat();

  // Stops the server and waits for its thread. Idempotent; does nothing
  // before baslat().
  void durdur();

  int port() const { return port_; }
  // "http://127.0.0.1:<port><yol>"
  std::string adres(const std::string& yol = "") const;

 private:
  httplib::Server& sunucu_;
  int port_ = 0;
  std::atomic<bool> dinleme_bitti_{false};
  std::thread is_;
};

}  // namespace test_destek

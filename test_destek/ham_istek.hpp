#pragma once
// Test-only: a request sent byte for byte on a TCP connection of its own,
// for what an HTTP client library would never send (oversized or malformed
// requests). The build picks the system's socket calls.

#include <string>

namespace test_destek {

struct ham_yanit {
  std::string metin;     // every byte that came back
  bool kapandi = false;  // the server closed the connection
};

// Connects to 127.0.0.1:`port`, sends `istek` as it is (a refusal may close
// the connection before all of it is sent) and reads until the server
// closes it or 10 s pass. An empty answer when no connection could be made.
ham_yanit ham_gonder(int port, const std::string& istek);

}  // namespace test_destek

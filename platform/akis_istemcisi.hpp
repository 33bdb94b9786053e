#pragma once
// A streaming HTTP(S) client for the team's server: the answer's status and
// headers first, then its body piece by piece, so that a long-held answer
// (CouchDB's _changes feed) can be passed on as it comes. libcurl on Linux,
// WinHTTP on Windows.

#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

using http_basliklari = std::vector<std::pair<std::string, std::string>>;

struct akis_istegi {
  std::string yontem = "GET";
  // Absolute http or https address, sent as it is: its path is never
  // normalised or re-encoded.
  std::string adres;
  http_basliklari basliklar;
  std::string govde;
  // Sent as Basic authentication from the first request on when the user
  // is not empty.
  std::string kullanici;
  std::string parola;
  // A PEM file of trusted roots used instead of the system's; empty: the
  // system's store.
  std::string ca_dosyasi;
  std::chrono::seconds baglanti_zaman_asimi{10};
  // Bound on any stretch in which not a single byte of the answer arrives.
  std::chrono::seconds bekleme_zaman_asimi{60};
};

// Why no answer came.
enum class akis_hatasi {
  ulasilamadi,  // name not found, connection refused or cut
  sertifika,    // the server's certificate is not trusted or names another host
  zaman_asimi,  // no byte for bekleme_zaman_asimi, or no connection in time
  diger,
};

class akis_basarisiz : public std::runtime_error {
 public:
  akis_basarisiz(akis_hatasi tur, const std::string& mesaj) : std::runtime_error(mesaj), tur_(tur) {}
  akis_hatasi tur() const { return tur_; }

 private:
  akis_hatasi tur_;
};

// One exchange with the server. Connections are kept alive and reused by
// later exchanges on the same thread. Not to be shared between threads; at
// most one open exchange per thread.
class akis {
 public:
  // Sends the request and returns once the answer's status and headers are
  // in. Throws akis_basarisiz when no answer comes.
  explicit akis(const akis_istegi& istek);
  ~akis();
  akis(const akis&) = delete;
  akis& operator=(const akis&) = delete;

  long durum() const;
  // The answer's headers as they came, names in the server's case.
  const http_basliklari& basliklar() const;

  // The next piece of the body into `parca` (replacing what it held); false
  // once the body has ended. Throws akis_basarisiz when the answer breaks
  // off or stalls.
  bool oku(std::string& parca);
  // The same, but back after about `en_cok` with `parca` empty (and true)
  // when no byte came meanwhile, so that the caller can see to what else it
  // must (its own client gone, its server stopping) while a live feed is
  // quiet between heartbeats. WinHTTP's synchronous read cannot be bounded:
  // on Windows this waits for the next piece as oku(parca) does.
  bool oku(std::string& parca, std::chrono::milliseconds en_cok);

  struct ic;

 private:
  std::unique_ptr<ic> ic_;
};

// The whole answer of a short exchange, its body up to `sinir` bytes
// (akis_basarisiz beyond it).
struct kisa_yanit {
  long durum = 0;
  std::string govde;
};
kisa_yanit kisa_istek(const akis_istegi& istek, std::size_t sinir = std::size_t{64} * 1024);

}  // namespace platform

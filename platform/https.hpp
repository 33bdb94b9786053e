#pragma once
// The HTTPS client of the update checker: libcurl on Linux, WinHTTP on
// Windows.

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

// Makes the HTTP client ready for use (libcurl's global init). Called once by
// the launcher on the main thread before any other thread runs. Throws
// platform::hata on failure.
void internet_modulunu_hazirla();

// The client's name and version for the start-up lines, e.g. "libcurl 7.88.1".
std::string internet_modulu_adi();

// No version document comes anywhere near this; a larger body is a failure,
// so a hostile or broken server cannot make us hold an unbounded answer.
inline constexpr std::size_t EN_BUYUK_GOVDE = std::size_t{64} * 1024;

// How a request is made. The program always uses the defaults; tests trust
// their own certificate authority and shorten the waits.
struct https_secenekleri {
  // A PEM file of trusted roots used instead of the system's; empty: the
  // system's store.
  std::string ca_dosyasi;
  // Bound on setting up the connection, TLS handshake included.
  std::chrono::seconds baglanti_zaman_asimi{10};
  // Bound on any stretch in which not a single byte arrives.
  std::chrono::seconds bekleme_zaman_asimi{10};
};

// The final answer of a GET.
struct https_yaniti {
  long durum_kodu = 0;
  std::string govde;
};

// GETs the absolute https address `adres` with no body and no headers of our
// own. The server's certificate and host name are verified; redirects are
// followed, to https addresses only. Gives the status code and body of the
// final answer, whatever the status. Throws platform::hata when no answer
// comes (no network, name not found, refused, timed out, certificate or
// protocol error, a redirect elsewhere than https, too many redirects) or
// the body is larger than EN_BUYUK_GOVDE. Safe to call from any thread once
// internet_modulunu_hazirla has run.
https_yaniti https_getir(const std::string& adres, const https_secenekleri& secenekler = {});

}  // namespace platform

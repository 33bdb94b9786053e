#pragma once
// Test-only: HTTPS servers on loopback with certificates that the test makes
// itself from its own certificate authority with the `openssl` command, so
// no test depends on the machine's trust store or on the network.

// Whoever uses a server here adds routes to it, so cpp-httplib comes along.
#include <httplib.h>

#include <memory>
#include <string>

#include "test_destek/gecici_klasor.hpp"
#include "test_destek/yerel_sunucu.hpp"

namespace test_destek {

// A certificate and its key, as PEM files.
struct sertifika {
  std::string sertifika_dosyasi;
  std::string anahtar_dosyasi;
};

// Two certificate authorities, of which the client is told only the first
// (`ca_dosyasi`), and server certificates made from them. Throws
// std::runtime_error with openssl's output when a step fails.
class test_sertifikalari {
 public:
  test_sertifikalari();

  // The trusted authority's certificate, for https_secenekleri::ca_dosyasi.
  std::string ca_dosyasi() const { return dosya("guvenilen-ca.crt"); }
  // For 127.0.0.1, from the trusted authority.
  const sertifika& guvenilen() const { return guvenilen_; }
  // For 127.0.0.1, from an authority the client does not know.
  const sertifika& yabanci() const { return yabanci_; }
  // From the trusted authority, but for another host name.
  const sertifika& baska_ad() const { return baska_ad_; }

 private:
  std::string dosya(const std::string& ad) const { return (klasor_.yol() / ad).string(); }
  void yaz(const std::string& ad, const std::string& icerik) const;
  void openssl(const std::string& argumanlar) const;
  void ca_olustur(const std::string& ad) const;
  sertifika sunucu_sertifikasi(const std::string& ad, const std::string& ca,
                               const std::string& alt_adlar) const;

  gecici_klasor klasor_{"dorvek-test-"};
  sertifika guvenilen_, yabanci_, baska_ad_;
};

// A cpp-httplib server of its own on 127.0.0.1 (see yerel_sunucu), plain
// http or https with the given certificate. Routes are added through
// sunucu() before baslat(); it serves until it is destroyed.
class arka_plan_sunucusu {
 public:
  // Plain http.
  arka_plan_sunucusu();
  // https with the given certificate. Throws std::runtime_error when the
  // certificate or key cannot be loaded.
  explicit arka_plan_sunucusu(const sertifika& s);
  ~arka_plan_sunucusu();
  arka_plan_sunucusu(const arka_plan_sunucusu&) = delete;
  arka_plan_sunucusu& operator=(const arka_plan_sunucusu&) = delete;

  httplib::Server& sunucu() { return *sunucu_; }

  // Binds and serves; returns once connections are accepted.
  void baslat() { calisan_.baslat(); }

  int port() const { return calisan_.port(); }
  std::string adres(const std::string& yol) const {
    return sema_ + "://127.0.0.1:" + std::to_string(port()) + yol;
  }

 private:
  std::unique_ptr<httplib::Server> sunucu_;
  std::string sema_ = "http";
  yerel_sunucu calisan_{*sunucu_};
};

// A socket on 127.0.0.1 that listens but never accepts: the kernel completes
// every TCP connection to it, and then nothing is ever sent.
class sessiz_dinleyici {
 public:
  sessiz_dinleyici();
  ~sessiz_dinleyici();
  sessiz_dinleyici(const sessiz_dinleyici&) = delete;
  sessiz_dinleyici& operator=(const sessiz_dinleyici&) = delete;

  std::string adres() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_;
  int port_ = 0;
};

}  // namespace test_destek

#pragma once
// Test-only: HTTPS servers on loopback with certificates that the test makes
// itself from its own certificate authority with the `openssl` command, so
// no test depends on the machine's trust store or on the network.

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "test_destek/gecici_klasor.hpp"

namespace platform::test {

// A certificate and its key, as PEM files.
struct sertifika {
  std::string sertifika_dosyasi;
  std::string anahtar_dosyasi;
};

// Two certificate authorities, of which the client is told only the first
// (`ca_dosyasi`), and server certificates made from them.
class test_sertifikalari {
 public:
  test_sertifikalari() {
    ca_olustur("guvenilen-ca");
    ca_olustur("yabanci-ca");
    guvenilen_ = sunucu_sertifikasi("guvenilen", "guvenilen-ca", "IP:127.0.0.1,DNS:localhost");
    yabanci_ = sunucu_sertifikasi("yabanci", "yabanci-ca", "IP:127.0.0.1,DNS:localhost");
    baska_ad_ = sunucu_sertifikasi("baska-ad", "guvenilen-ca", "DNS:baska.dorvek.invalid");
  }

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

  void yaz(const std::string& ad, const std::string& icerik) const { std::ofstream(dosya(ad)) << icerik; }

  // Runs an openssl command in the directory; its output is kept in a log
  // that becomes the error when the command fails.
  void openssl(const std::string& argumanlar) const {
    std::string komut = "cd '" + klasor_.yol().string() + "' && openssl " + argumanlar + " >openssl.log 2>&1";
    if (std::system(komut.c_str()) != 0) {
      std::ifstream gunluk(dosya("openssl.log"));
      std::stringstream s;
      s << gunluk.rdbuf();
      throw std::runtime_error("openssl " + argumanlar + ":\n" + s.str());
    }
  }

  void ca_olustur(const std::string& ad) const {
    yaz(ad + ".cnf", "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = " + ad +
                         "\n[uzanti]\nbasicConstraints = critical,CA:TRUE\n"
                         "keyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n");
    openssl(
        "req -x509 -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -days 2"
        " -config " +
        ad + ".cnf -extensions uzanti -keyout " + ad + ".key -out " + ad + ".crt");
  }

  sertifika sunucu_sertifikasi(const std::string& ad, const std::string& ca,
                               const std::string& alt_adlar) const {
    yaz(ad + ".cnf", "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = " + ad +
                         "\n[uzanti]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
                         "extendedKeyUsage = serverAuth\nauthorityKeyIdentifier = keyid\nsubjectAltName = " +
                         alt_adlar + "\n");
    openssl("req -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -config " + ad +
            ".cnf -keyout " + ad + ".key -out " + ad + ".csr");
    openssl("x509 -req -days 2 -in " + ad + ".csr -CA " + ca + ".crt -CAkey " + ca +
            ".key -CAcreateserial -extfile " + ad + ".cnf -extensions uzanti -out " + ad + ".crt");
    return {dosya(ad + ".crt"), dosya(ad + ".key")};
  }

  test_destek::gecici_klasor klasor_{"dorvek-test-"};
  sertifika guvenilen_, yabanci_, baska_ad_;
};

// A cpp-httplib server on 127.0.0.1, on a port that the kernel picks. Routes
// are added through sunucu() before baslat(); it serves on a thread of its
// own until it is destroyed.
class arka_plan_sunucusu {
 public:
  // Plain http.
  arka_plan_sunucusu() : sunucu_(std::make_unique<httplib::Server>()) {}
  // https with the given certificate.
  explicit arka_plan_sunucusu(const sertifika& s)
      : sunucu_(std::make_unique<httplib::SSLServer>(s.sertifika_dosyasi.c_str(), s.anahtar_dosyasi.c_str())),
        sema_("https") {
    if (!sunucu_->is_valid()) throw std::runtime_error("SSL sunucusu kurulamadı");
  }
  ~arka_plan_sunucusu() {
    sunucu_->stop();
    if (is_.joinable()) is_.join();
  }
  arka_plan_sunucusu(const arka_plan_sunucusu&) = delete;
  arka_plan_sunucusu& operator=(const arka_plan_sunucusu&) = delete;

  httplib::Server& sunucu() { return *sunucu_; }

  // Binds and serves. Returns once the server counts as running, since
  // stop() does nothing before that and the destructor would then wait for
  // ever; connections made earlier simply wait in the listen queue.
  void baslat() {
    port_ = sunucu_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("sunucu bağlanamadı");
    is_ = std::thread([this] { sunucu_->listen_after_bind(); });
    while (!sunucu_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  int port() const { return port_; }
  std::string adres(const std::string& yol) const {
    return sema_ + "://127.0.0.1:" + std::to_string(port_) + yol;
  }

 private:
  std::unique_ptr<httplib::Server> sunucu_;
  std::string sema_ = "http";
  int port_ = 0;
  std::thread is_;
};

// A socket on 127.0.0.1 that listens but never accepts: the kernel completes
// every TCP connection to it, and then nothing is ever sent.
class sessiz_dinleyici {
 public:
  sessiz_dinleyici() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t uzunluk = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &uzunluk) != 0) {
      if (fd_ >= 0) ::close(fd_);
      throw std::runtime_error("dinleyici kurulamadı");
    }
    port_ = ntohs(a.sin_port);
  }
  ~sessiz_dinleyici() { ::close(fd_); }
  sessiz_dinleyici(const sessiz_dinleyici&) = delete;
  sessiz_dinleyici& operator=(const sessiz_dinleyici&) = delete;

  std::string adres() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_;
  int port_ = 0;
};

}  // namespace platform::test

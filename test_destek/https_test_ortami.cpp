/*
 * Builds throwaway certificate chains by running the openssl command in a temporary directory, and
 * sets up the server ends that HTTPS tests connect to. Each certificate starts as a configuration
 * file written there, which openssl then turns into key and certificate files. The resulting paths
 * are what the TLS server is constructed from, so the object that owns the directory must still
 * exist at that moment.
 */
#include "test_destek/https_test_ortami.hpp"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_destek {

// Both authorities come first because signing a server certificate reads the authority's .crt and
// .key files. The first and third server certificates differ only in their names, the first and
// second only in issuer and common name.
test_sertifikalari::test_sertifikalari() {
  ca_olustur("guvenilen-ca");
  ca_olustur("yabanci-ca");
  guvenilen_ = sunucu_sertifikasi("guvenilen", "guvenilen-ca", "IP:127.0.0.1,DNS:localhost");
  yabanci_ = sunucu_sertifikasi("yabanci", "yabanci-ca", "IP:127.0.0.1,DNS:localhost");
  baska_ad_ = sunucu_sertifikasi("baska-ad", "guvenilen-ca", "DNS:baska.dorvek.invalid");
}

void test_sertifikalari::yaz(const std::string& ad, const std::string& icerik) const {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before openssl reads it.
  std::ofstream(dosya(ad)) << icerik;
}

// Runs an openssl command in the directory; its output is kept in a log
// that becomes the error when the command fails.
void test_sertifikalari::openssl(const std::string& argumanlar) const {
  // The cd lets arguments name files relative to the directory. Each run overwrites openssl.log,
  // so an error carries the failed command's output alone.
  std::string komut = "cd '" + klasor_.yol().string() + "' && openssl " + argumanlar + " >openssl.log 2>&1";
  if (std::system(komut.c_str()) != 0) {
    std::ifstream gunluk(dosya("openssl.log"));
    std::stringstream s;
    s << gunluk.rdbuf();
    throw std::runtime_error("openssl " + argumanlar + ":\n" + s.str());
  }
}

// With -x509 the request is signed by its own key in one step. CA:TRUE and keyCertSign are what
// let a verifier accept this certificate as an issuer.
void test_sertifikalari::ca_olustur(const std::string& ad) const {
  yaz(ad + ".cnf", "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = " + ad +
                       "\n[uzanti]\nbasicConstraints = critical,CA:TRUE\n"
                       "keyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n");
  openssl(
      "req -x509 -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -days 2"
      " -config " +
      ad + ".cnf -extensions uzanti -keyout " + ad + ".key -out " + ad + ".crt");
}

sertifika test_sertifikalari::sunucu_sertifikasi(const std::string& ad, const std::string& ca,
                                                 const std::string& alt_adlar) const {
  yaz(ad + ".cnf", "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = " + ad +
                       "\n[uzanti]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
                       "extendedKeyUsage = serverAuth\nauthorityKeyIdentifier = keyid\nsubjectAltName = " +
                       alt_adlar + "\n");
  openssl("req -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -config " + ad + ".cnf -keyout " +
          ad + ".key -out " + ad + ".csr");
  // The extensions are given again at signing through -extfile, since they come from there and not
  // from the request; without them the certificate would lack its subjectAltName.
  openssl("x509 -req -days 2 -in " + ad + ".csr -CA " + ca + ".crt -CAkey " + ca +
          ".key -CAcreateserial -extfile " + ad + ".cnf -extensions uzanti -out " + ad + ".crt");
  return {dosya(ad + ".crt"), dosya(ad + ".key")};
}

arka_plan_sunucusu::arka_plan_sunucusu() : sunucu_(std::make_unique<httplib::Server>()) {}

arka_plan_sunucusu::arka_plan_sunucusu(const sertifika& s)
    : sunucu_(std::make_unique<httplib::SSLServer>(s.sertifika_dosyasi.c_str(), s.anahtar_dosyasi.c_str())),
      sema_("https") {
  // The SSLServer constructor reports a bad certificate or key through is_valid() alone, so it is
  // checked here, before routes are added.
  if (!sunucu_->is_valid()) throw std::runtime_error("SSL sunucusu kurulamadı");
}

// Members go in reverse order: calisan_ is destroyed while the server it refers to still exists.
arka_plan_sunucusu::~arka_plan_sunucusu() = default;

sessiz_dinleyici::sessiz_dinleyici() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t uzunluk = sizeof a;
  // The port in the zeroed address is 0, so bind lets the kernel choose one and getsockname reads
  // it back.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &uzunluk) != 0) {
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("dinleyici kurulamadı");
  }
  port_ = ntohs(a.sin_port);
}

sessiz_dinleyici::~sessiz_dinleyici() { ::close(fd_); }

}  // namespace test_destek

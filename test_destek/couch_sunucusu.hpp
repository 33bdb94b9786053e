#pragma once
// Test-only (Linux): the CouchDB stand-in of the team's tests, express-pouchdb
// in memory (test_destek/couch/sunucu.js under Node), and a way to run a
// command line tool (scripts/ekip-kur) as the firm's IT would.

#include <string>
#include <utility>
#include <vector>

namespace test_destek {

// Starts the stand-in with `yonetici` ("name:password") as its admin on a
// loopback port the kernel picks, and returns once it answers. It ends with
// this object (its standard input closes). Throws std::runtime_error, with
// what it wrote, when it does not come up within 30 s.
class couch_sunucusu {
 public:
  explicit couch_sunucusu(const std::string& yonetici = "yonetici:yonetici-parolasi");
  ~couch_sunucusu();
  couch_sunucusu(const couch_sunucusu&) = delete;
  couch_sunucusu& operator=(const couch_sunucusu&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string adres() const;
  const std::string& yonetici() const { return yonetici_; }
  // Its process (Node), for a benchmark that reads what it spent.
  int pid() const { return pid_; }

  // A document of `veritabani` as the admin reads it, its id (a rep's name
  // and a lead key, slashes and all) percent-encoded whole: the status and
  // the body as they came; status 0 when no answer came.
  struct yanit {
    int durum = 0;
    std::string govde;
  };
  yanit belge(const std::string& veritabani, const std::string& id) const;

 private:
  std::string yonetici_;
  int pid_ = -1;
  int girdi_ = -1;  // the stand-in's standard input
  int port_ = 0;
};

struct komut_sonucu {
  int cikis = -1;       // exit status, or -1 when it did not end normally
  std::string cikti;    // standard output
  std::string hatalar;  // standard error
};

// Runs `argumanlar` (argv[0] a path) with `ortam` added to this process's
// environment and `girdi` on its standard input; waits at most 120 s.
komut_sonucu komut_calistir(const std::vector<std::string>& argumanlar,
                            const std::vector<std::pair<std::string, std::string>>& ortam = {},
                            const std::string& girdi = "");

}  // namespace test_destek

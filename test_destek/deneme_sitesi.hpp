#pragma once
// Test-only: a stand-in for the Google Maps site, served on loopback from
// testdata/maps for the finder's tests and benchmark. It answers:
//   /maps/search/<text>          the result page; the first word of the text
//                                picks the listings (see testdata/maps/sonuc.js)
//   /maps/place/<name>           a place page with a telephone button, as
//                                another host would show one
//   /asili/maps/search/<text>    a result page whose load never ends
//   /engel/maps/search/<text>    a redirect to /sorry/index, Google's
//                                unusual-traffic page with its robot check
//                                (status 429)
//   /onay-<tur>/maps/search/...  a redirect to a consent page on the host
//                                "consent.localhost" (<tur>: ret, etiket, ilk),
//                                whose answer leads back to the result page;
//                                for <tur> dongu the answer leads to the
//                                consent page again, for asili to the result
//                                page whose load never ends
//   /gec/<ms>                    an empty answer after <ms> milliseconds
// and remembers every request it was sent.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "test_destek/yerel_sunucu.hpp"

namespace httplib {
class Server;
}

namespace test_destek {

class deneme_sitesi {
 public:
  // Serves on 127.0.0.1 at a port the kernel chose. Throws when it cannot.
  deneme_sitesi();
  ~deneme_sitesi();
  deneme_sitesi(const deneme_sitesi&) = delete;
  deneme_sitesi& operator=(const deneme_sitesi&) = delete;

  int port() const { return calisan_.port(); }
  // "http://127.0.0.1:<port>", the site address to search on.
  std::string adres() const;

  // Every request so far as "<method> <target>", e.g.
  // "GET /maps/search/a%20b?hl=tr", in the order they were answered.
  std::vector<std::string> istekler() const;
  // The bodies of the forms posted to the consent host's /save.
  std::vector<std::string> onay_yanitlari() const;

 private:
  std::unique_ptr<httplib::Server> sunucu_;
  std::atomic<bool> kapaniyor_{false};
  mutable std::mutex kilit_;
  std::vector<std::string> istekler_;
  std::vector<std::string> onay_yanitlari_;
  // Last, so that the server has stopped before anything its handlers use
  // goes.
  yerel_sunucu calisan_{*sunucu_};
};

}  // namespace test_destek

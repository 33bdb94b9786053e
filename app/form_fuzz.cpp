// A posted form through the real routes, as the server reads it off a
// connection: the first byte picks the body's type (url-encoded or
// multipart, in lower or upper case), the rest is the body. A search runs
// only with both fields present and non-empty, and its texts reach the page
// escaped. The body is also decoded directly, as the routes do.

#include <httplib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "app/app_ic.hpp"

namespace {

namespace fs = std::filesystem;

const char* const TURLER[] = {
    "application/x-www-form-urlencoded",
    "APPLICATION/X-WWW-FORM-URLENCODED; charset=utf-8",
    "multipart/form-data; boundary=SINIR",
    "Multipart/Form-Data; boundary=SINIR",
};

// One request's bytes in, the answer's bytes out.
class bellek_akisi : public httplib::Stream {
 public:
  explicit bellek_akisi(std::string girdi) : girdi_(std::move(girdi)) {}
  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  ssize_t read(char* p, size_t n) override {
    n = std::min(n, girdi_.size() - konum_);
    girdi_.copy(p, n, konum_);
    konum_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* p, size_t n) override {
    cikti.append(p, n);
    return static_cast<ssize_t>(n);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 40000;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = app::PORT;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

  std::string cikti;

 private:
  std::string girdi_;
  size_t konum_ = 0;
};

// The server with its request reading opened to the target.
class sunucu : public httplib::Server {
 public:
  void isle(httplib::Stream& akis) {
    bool kapandi = false;
    process_request(akis, true, kapandi, nullptr);
  }
};

struct durum {
  fs::path sablonlar;
  sunucu s;
  int aramalar = 0;
  std::string son_sektor;

  durum() {
    sablonlar = fs::temp_directory_path() / ("dorvek_form_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(sablonlar);
    // A small page with the same values as the real one: the fuzzing is of
    // the request, and the real page would only slow every run.
    std::ofstream(sablonlar / "index.html")
        << "<p>{{version}}</p>{{#onerilen_urunler}}<b>{{urun}}</b>{{/onerilen_urunler}}"
           "{{#veriler}}<td>{{firma_adi}}</td><td>{{telefon}}</td>{{#link_acilabilir}}<a href=\"{{link}}\">"
           "{{/link_acilabilir}}{{^link_acilabilir}}{{link}}{{/link_acilabilir}}{{/veriler}}\n";
    app::uygulama_ayarlari a;
    a.sablon_klasoru = sablonlar;
    a.urun_oner = [](const std::string&) {
      return std::vector<urun_zeka::urun_onerisi>{{"Kartvizit", "Laklı"}};
    };
    a.isletme_ara = [this](const std::string& sektor, const std::string& lokasyon) {
      if (sektor.empty() || lokasyon.empty()) std::abort();
      ++aramalar;
      son_sektor = sektor;
      return scraper::biten_arama({{sektor, "-", lokasyon, "-", "Potansiyel", lokasyon}});
    };
    a.programi_kapat = [] { std::abort(); };
    app::rotalari_kur(s, a);
  }
  ~durum() { fs::remove_all(sablonlar); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut) {
  static durum d;
  if (boyut == 0) return 0;
  const std::string tur = TURLER[veri[0] % std::size(TURLER)];
  const std::string govde(reinterpret_cast<const char*>(veri) + 1, boyut - 1);

  httplib::Request istek;
  istek.set_header("Content-Type", tur);
  istek.body = govde;
  const app::ic::form_alanlari alanlar = app::ic::formu_oku(istek);
  if (tur.starts_with("m") || tur.starts_with("M")) {
    if (!alanlar.empty()) std::abort();  // no parts were parsed into the request
  }

  bellek_akisi akis("POST / HTTP/1.1\r\nHost: 127.0.0.1:5000\r\nContent-Type: " + tur +
                    "\r\nContent-Length: " + std::to_string(govde.size()) + "\r\n\r\n" + govde);
  const int once = d.aramalar;
  d.s.isle(akis);
  if (!akis.cikti.starts_with("HTTP/1.1 ")) std::abort();
  if (d.aramalar != once) {
    if (!akis.cikti.starts_with("HTTP/1.1 200 ")) std::abort();
    // The sector is in the page only escaped: the cell that holds it as the
    // business name never holds its raw "<". (The page's own markup has "<"
    // of course, so a sector such as "<" is found elsewhere in it.)
    if (d.son_sektor.find('<') != std::string::npos &&
        akis.cikti.find("<td>" + d.son_sektor + "</td>") != std::string::npos)
      std::abort();
  }
  return 0;
}

#pragma once
// What both benchmarks of the team's first pull set up: the CouchDB stand-in
// with a team of ten reps' leads, the program's server in a child process
// of its own (so that its memory is its own), connected as one rep.

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/app.hpp"
#include "test_destek/couch_sunucusu.hpp"
#include "test_destek/surec_gozcusu.hpp"

namespace ekip_ortami {

inline const std::string EKIP = "ekip-istanbul";

// A figure of /proc/<pid>/status in kB ("VmRSS:", "VmHWM:"); -1 when absent.
inline long bellek_kb(pid_t pid, const char* alan) {
  std::istringstream durum(test_destek::proc_oku("/proc/" + std::to_string(pid) + "/status"));
  for (std::string satir; std::getline(durum, satir);) {
    if (satir.starts_with(alan)) return std::atol(satir.c_str() + std::strlen(alan) + 1);
  }
  return -1;
}

// The i-th lead of the team as its rep shared it: ten reps, temsilci0 to
// temsilci9, in turn.
inline nlohmann::json ekip_belgesi(int i, const std::string& anahtar, const std::string& link) {
  using json = nlohmann::json;
  const std::string temsilci = "temsilci" + std::to_string(i % 10);
  return {{"_id", temsilci + "/" + anahtar},
          {"temsilci", temsilci},
          {"anahtar", anahtar},
          {"firma_adi", "Kuaför " + std::to_string(i)},
          {"telefon", "0212 555 " + std::to_string(i)},
          {"link", link},
          {"sektor", "kuaför"},
          {"il_ilce", "Kadıköy"},
          {"durum", "Arandı"},
          {"degisim", "2026-12-19T10:00:00.000Z"},
          {"gorusmeler", json::array({{{"zaman", "2026-12-19T10:00:00.000Z"}, {"sonuc", "Ulaşılamadı"}}})}};
}

// Sets the team up with `ekip_kur` (the script's path) and writes
// `belge_sayisi` leads of ten reps as the server's admin; `anahtar_ve_link`
// gives the i-th lead's key and map link. False, with a line on standard
// error, when either fails.
inline bool ekibi_doldur(test_destek::couch_sunucusu& couch, const char* ekip_kur, int belge_sayisi,
                         const std::function<std::pair<std::string, std::string>(int)>& anahtar_ve_link) {
  using json = nlohmann::json;
  const auto kur = test_destek::komut_calistir({ekip_kur, couch.adres(), EKIP, "ayse:ayse-parola"},
                                               {{"DORVEK_COUCH_YONETICI", couch.yonetici()}});
  if (kur.cikis != 0) {
    std::fprintf(stderr, "ekip-kur: %s\n", kur.hatalar.c_str());
    return false;
  }
  httplib::Client yonetici("127.0.0.1", couch.port());
  yonetici.set_basic_auth("yonetici", "yonetici-parolasi");
  yonetici.set_read_timeout(300);
  for (int bas = 0; bas < belge_sayisi; bas += 2000) {
    json belgeler = json::array();
    for (int i = bas; i < std::min(belge_sayisi, bas + 2000); ++i) {
      const auto [anahtar, link] = anahtar_ve_link(i);
      belgeler.push_back(ekip_belgesi(i, anahtar, link));
    }
    auto y = yonetici.Post("/" + EKIP + "/_bulk_docs", json{{"docs", belgeler}}.dump(), "application/json");
    if (!y || y->status != 201) {
      std::fprintf(stderr, "doldurulamadı\n");
      return false;
    }
  }
  return true;
}

// The program's server in a child process, its templates and settings in
// `klasor`; killed and reaped when this ends.
class sunucu_cocugu {
 public:
  explicit sunucu_cocugu(const std::filesystem::path& klasor) {
    int boru[2];
    if (::pipe(boru) != 0) std::exit(1);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(boru[0]);
      hizmet_et(boru[1], klasor.string());
    }
    ::close(boru[1]);
    if (::read(boru[0], &port_, sizeof port_) != sizeof port_) std::exit(1);
    ::close(boru[0]);
  }
  ~sunucu_cocugu() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  sunucu_cocugu(const sunucu_cocugu&) = delete;
  sunucu_cocugu& operator=(const sunucu_cocugu&) = delete;

  pid_t pid() const { return pid_; }
  int port() const { return port_; }

  // Connects the program to the team as ayse, as the page's settings do.
  // False, with a line on standard error, when it does not connect.
  bool baglan(const test_destek::couch_sunucusu& couch) const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(120);
    auto y = c.Post("/ekip-baglantisi", {{"Sec-Fetch-Site", "same-origin"}},
                    "sunucu=" + couch.adres() + "&ekip=" + EKIP + "&kullanici=ayse&parola=ayse-parola",
                    "application/x-www-form-urlencoded");
    if (y && y->status == 200) return true;
    std::fprintf(stderr, "bağlanamadı: %s\n", y ? y->body.c_str() : "yanıt yok");
    return false;
  }

 private:
  // Writes the port on `yaz` and serves until it is killed.
  [[noreturn]] static void hizmet_et(int yaz, const std::string& klasor) {
    httplib::Server s;
    const int port = s.bind_to_any_port("127.0.0.1");
    app::uygulama_ayarlari a;
    a.sablon_klasoru = klasor;
    a.port = port;
    a.ekip.klasor = klasor;
    app::rotalari_kur(s, a);
    if (::write(yaz, &port, sizeof port) != sizeof port) ::_exit(1);
    ::close(yaz);
    s.listen_after_bind();
    ::_exit(0);
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace ekip_ortami

// The real program, started as a rep starts it: the built binary with its
// console on pipes, and requests sent to 127.0.0.1:5000. These tests hold the
// port's lock, so they never run beside each other.

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tarayici/tarayici.hpp"
#include "test_destek/bekle.hpp"
#include "test_destek/chromium.hpp"
#include "test_destek/couch_sunucusu.hpp"
#include "test_destek/gecici_klasor.hpp"
#include "test_destek/https_test_ortami.hpp"
#include "test_destek/surec_gozcusu.hpp"
#include "test_destek/yerel_sunucu.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;
using saat = std::chrono::steady_clock;

// The program with its standard input, output and error on pipes.
class program {
 public:
  explicit program(const std::vector<std::string>& ortam_ekleri) {
    int girdi[2], cikti[2], hata[2];
    EXPECT_EQ(::pipe2(girdi, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(cikti, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(hata, O_CLOEXEC), 0);
    posix_spawn_file_actions_t eylemler;
    posix_spawn_file_actions_init(&eylemler);
    posix_spawn_file_actions_adddup2(&eylemler, girdi[0], 0);
    posix_spawn_file_actions_adddup2(&eylemler, cikti[1], 1);
    posix_spawn_file_actions_adddup2(&eylemler, hata[1], 2);

    std::vector<std::string> ortam;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string d = *e;
      // No desktop: the update question can never come up in a test.
      if (d.starts_with("DISPLAY=") || d.starts_with("WAYLAND_DISPLAY=") || d.starts_with("PATH=")) continue;
      ortam.push_back(d);
    }
    for (const auto& e : ortam_ekleri) ortam.push_back(e);
    std::vector<char*> envp;
    envp.reserve(ortam.size() + 1);
    for (auto& e : ortam) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string yol = DORVEK_IKILI;
    char* argv[] = {yol.data(), nullptr};
    EXPECT_EQ(::posix_spawn(&pid_, yol.c_str(), &eylemler, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&eylemler);
    ::close(girdi[0]);
    ::close(cikti[1]);
    ::close(hata[1]);
    girdi_ = girdi[1];
    cikti_ = cikti[0];
    hata_ = hata[0];
  }

  ~program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {girdi_, cikti_, hata_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  // Reads standard output until it holds `metin` or the time is up, then
  // whatever already waits in either pipe: the program writes its error
  // details to standard error before the line a test waits for, and one
  // read of standard output can bring that line while the details still
  // sit unread in the other pipe. Returns all standard output read so far.
  const std::string& ciktiyi_bekle(const std::string& metin, std::chrono::seconds sure = 30s) {
    const auto son = saat::now() + sure;
    while (cikti_metni_.find(metin) == std::string::npos && saat::now() < son) {
      oku(son);
    }
    while (oku(saat::now(), true)) {
    }
    return cikti_metni_;
  }

  // Status once the program has ended, or nullopt after `sure`.
  std::optional<int> bitisi_bekle(std::chrono::seconds sure = 15s) {
    const auto son = saat::now() + sure;
    while (saat::now() < son) {
      int durum = 0;
      pid_t r = ::waitpid(pid_, &durum, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        while (oku(saat::now() + 1s)) {
        }
        return WIFEXITED(durum) ? WEXITSTATUS(durum) : 128 + WTERMSIG(durum);
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  void yaz(const std::string& s) {
    EXPECT_EQ(::write(girdi_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  void girdiyi_kapat() {
    ::close(girdi_);
    girdi_ = -1;
  }
  const std::string& cikti() const { return cikti_metni_; }
  const std::string& hata() const { return hata_metni_; }

 private:
  // One poll over both output pipes; false once both are at their end, or
  // when the time is up (at once, if `beklemeden`) with nothing to read.
  bool oku(saat::time_point son, bool beklemeden = false) {
    pollfd fds[2] = {{cikti_, POLLIN, 0}, {hata_, POLLIN, 0}};
    auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(son - saat::now()).count();
    if (beklemeden) kalan = 0;
    if ((kalan <= 0 && !beklemeden) || (cikti_ < 0 && hata_ < 0)) return false;
    if (::poll(fds, 2, static_cast<int>(kalan)) <= 0) return false;
    bool acik = false;
    std::string* hedefler[2] = {&cikti_metni_, &hata_metni_};
    int* fdler[2] = {&cikti_, &hata_};
    for (int i = 0; i < 2; ++i) {
      if (*fdler[i] < 0) continue;
      if (fds[i].revents & (POLLIN | POLLHUP)) {
        char tampon[4096];
        ssize_t n = ::read(*fdler[i], tampon, sizeof tampon);
        if (n > 0) {
          hedefler[i]->append(tampon, static_cast<size_t>(n));
          acik = true;
        } else {
          ::close(*fdler[i]);
          *fdler[i] = -1;
        }
      } else {
        acik = true;
      }
    }
    return acik;
  }

  pid_t pid_ = -1;
  int girdi_ = -1, cikti_ = -1, hata_ = -1;
  std::string cikti_metni_, hata_metni_;
};

std::string acilis_satirlari() {
  const std::string gtk = std::to_string(gtk_get_major_version()) + "." +
                          std::to_string(gtk_get_minor_version()) + "." +
                          std::to_string(gtk_get_micro_version());
  const std::string curl = curl_version_info(CURLVERSION_NOW)->version;
  return std::string(48, '-') + "\n--- DORVEK - BAŞLATILIYOR ---\n" + std::string(48, '-') +
         "\n[1/6] Temel kütüphaneler yükleniyor...\n[2/6] Arayüz motoru (GTK " + gtk +
         ") hazır.\n[3/6] İnternet modülü (libcurl " + curl +
         ") yükleniyor...\n[4/6] İnternet modülü hazır.\n" + std::string(40, '-') + "\n";
}

// The line that follows them once the server listens.
const std::string SAYFA_SATIRI =
    "Sayfa: http://127.0.0.1:5000 (tarayıcı açılmazsa bu adresi tarayıcınızda açın)\n";

// A stand-in for the desktop's opener: it notes the address it was given.
class sahte_acici {
 public:
  sahte_acici() {
    std::ofstream betik(klasor_ / "xdg-open");
    betik << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << (klasor_ / "acilan").string() << "'\n";
    betik.close();
    fs::permissions(klasor_ / "xdg-open", fs::perms::owner_all);
  }

  std::string path_ayari() const { return "PATH=" + klasor_.string() + ":/usr/local/bin:/usr/bin:/bin"; }

  std::string acilan(std::chrono::seconds sure = 10s) const {
    const auto son = saat::now() + sure;
    while (saat::now() < son) {
      std::ifstream f(klasor_ / "acilan");
      std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      if (!s.empty()) return s;
      std::this_thread::sleep_for(50ms);
    }
    return "";
  }

 private:
  test_destek::gecici_klasor gecici_{"dorvek_acici_"};
  const fs::path klasor_ = gecici_.yol();
};

bool sunucu_hazir_mi(std::chrono::seconds sure = 15s) {
  const auto son = saat::now() + sure;
  while (saat::now() < son) {
    httplib::Client c("127.0.0.1", 5000);
    c.set_connection_timeout(1);
    if (auto y = c.Get("/")) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(launcher_program, baslar_sunar_arar_ve_sayfadan_kapanir) {
  sahte_acici acici;
  program p({acici.path_ayari()});
  // The start-up lines, then the page's address once the server listens.
  EXPECT_EQ(p.ciktiyi_bekle(SAYFA_SATIRI), acilis_satirlari() + SAYFA_SATIRI);
  ASSERT_TRUE(sunucu_hazir_mi());

  httplib::Client c("127.0.0.1", 5000);
  c.set_read_timeout(120);
  auto sayfa = c.Get("/");
  ASSERT_TRUE(sayfa);
  EXPECT_EQ(sayfa->status, 200);
  EXPECT_THAT(sayfa->body, HasSubstr("Sürüm 1.0"));

  // One second after start the default browser is asked for the page.
  EXPECT_EQ(acici.acilan(), "http://127.0.0.1:5000\n");

  auto arama =
      c.Post("/", "sektor=kuaf%C3%B6r&il_ilce=Kad%C4%B1k%C3%B6y", "application/x-www-form-urlencoded");
  ASSERT_TRUE(arama);
  EXPECT_EQ(arama->status, 200);
  EXPECT_THAT(arama->body, HasSubstr("Tek Kullanımlık Havlu"));
  // The search reached the finder; on this closed network Google cannot be
  // reached, which the finder reports and survives.
  const std::string& konsol = p.ciktiyi_bekle("KRİTİK HATA: ");
  EXPECT_THAT(konsol, HasSubstr("\nDEBUG: Tarayıcı aranıyor: "));
  EXPECT_THAT(konsol, HasSubstr("\nBot: Kadıköy kuaför için tarama başlatıldı...\n"));
  EXPECT_THAT(konsol, HasSubstr("\nKRİTİK HATA: "));
  EXPECT_THAT(konsol, Not(HasSubstr("Bot Hatası")));

  auto bas = c.Head("/programi_kapat");
  ASSERT_TRUE(bas);
  EXPECT_EQ(bas->status, 405);
  EXPECT_FALSE(p.bitisi_bekle(1s).has_value()) << "a HEAD must not end the program";

  auto kapat = c.Get("/programi_kapat");
  EXPECT_FALSE(kapat) << "the close control gets no answer";
  EXPECT_EQ(p.bitisi_bekle(), 0);
  EXPECT_THAT(p.cikti(), Not(HasSubstr("ENTER")));
  // After the start-up lines and the page's address the console holds only
  // the search's own lines: the update checker, which cannot reach its
  // server here, says nothing.
  std::istringstream satirlar(p.cikti().substr(acilis_satirlari().size() + SAYFA_SATIRI.size()));
  for (std::string satir; std::getline(satirlar, satir);) {
    EXPECT_TRUE(satir.starts_with("DEBUG: ") || satir.starts_with("Bot: ") ||
                satir.starts_with("KRİTİK HATA: "))
        << satir;
  }
  EXPECT_EQ(p.hata(), "");
}

// A page anywhere on the web that answers with a redirect to the close
// route: the rep opens it from another program (the browser's own visit) or
// follows a link to it. The program goes on; its own page still closes it,
// with scripts off too.
TEST(launcher_program, kapatmaya_yonlendiren_yabanci_sayfa_programi_kapatamaz) {
  test_destek::surec_gozcusu gozcu;
  sahte_acici acici;
  program p({acici.path_ayari()});
  ASSERT_TRUE(sunucu_hazir_mi());

  httplib::Server yabanci;
  yabanci.Get("/127", [](const httplib::Request&, httplib::Response& y) {
    y.set_redirect("http://127.0.0.1:5000/programi_kapat", 302);
  });
  yabanci.Get("/localhost", [](const httplib::Request&, httplib::Response& y) {
    y.set_redirect("http://localhost:5000/programi_kapat", 302);
  });
  yabanci.Get("/", [](const httplib::Request&, httplib::Response& y) {
    y.set_content(
        "<!DOCTYPE html><a id=\"yonlendir\" href=\"/127\">tıkla</a>"
        "<a id=\"dogrudan\" href=\"http://127.0.0.1:5000/programi_kapat\">tıkla</a>",
        "text/html; charset=utf-8");
  });
  test_destek::yerel_sunucu dinleyici(yabanci);
  const int yabanci_port = dinleyici.baslat();
  const std::string yabanci_adres = "http://127.0.0.1:" + std::to_string(yabanci_port);

  tarayici::surucu surucu;
  test_destek::chromium_baslat(surucu);
  tarayici::sayfa sayfa = surucu.yeni_sayfa();
  auto reddedildi_mi = [&] {
    return test_destek::bekle(
        [&] {
          return sayfa.degerlendir(
                     "document.querySelector('h1') ? document.querySelector('h1').textContent : ''") ==
                 "\"İstek reddedildi\"";
        },
        10s, 50ms);
  };
  // Opened as from another program: the browser's own navigation.
  for (const char* yol : {"/127", "/localhost"}) {
    sayfa.git(yabanci_adres + yol, 20s);
    EXPECT_TRUE(reddedildi_mi()) << yol;
    EXPECT_FALSE(p.bitisi_bekle(1s).has_value()) << yol;
  }
  // Links on the other site's page, through its redirect and straight.
  for (const char* bag : {"#yonlendir", "#dogrudan"}) {
    sayfa.git(yabanci_adres + "/", 20s);
    sayfa.tikla(sayfa.ilkini_bul(bag));
    EXPECT_TRUE(reddedildi_mi()) << bag;
    EXPECT_FALSE(p.bitisi_bekle(1s).has_value()) << bag;
  }

  // Our own page, scripts off: the close button is a plain form.
  sayfa.komut("Emulation.setScriptExecutionDisabled", R"({"value": true})");
  sayfa.git("http://127.0.0.1:5000/", 20s);
  sayfa.tikla(sayfa.ilkini_bul("button.kapat"));
  EXPECT_EQ(p.bitisi_bekle(), 0);
  surucu.durdur();
  dinleyici.durdur();
  EXPECT_EQ(gozcu.kalintilar(), std::vector<std::string>{});
}

class launcher_port_dolu : public ::testing::TestWithParam<bool> {};

TEST_P(launcher_port_dolu, hata_ekranini_gosterir_sonra_tek_satirda_ya_da_girdinin_sonunda_biter) {
  int soket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int evet = 1;  // earlier tests leave connections in TIME_WAIT on this port
  ::setsockopt(soket, SOL_SOCKET, SO_REUSEADDR, &evet, sizeof evet);
  sockaddr_in adres{};
  adres.sin_family = AF_INET;
  adres.sin_port = htons(5000);
  adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(soket, reinterpret_cast<sockaddr*>(&adres), sizeof adres), 0) << "port 5000 busy";
  ASSERT_EQ(::listen(soket, 4), 0);

  sahte_acici acici;
  program p({acici.path_ayari()});
  const std::string istem = "Çıkmak için ENTER tuşuna basınız...\n";
  const std::string unlem(50, '!');
  EXPECT_EQ(p.ciktiyi_bekle(istem), acilis_satirlari() + "\n" + unlem +
                                        "\n!!! BİR HATA OLUŞTU VE PROGRAM DURDURULDU !!!\n" + unlem +
                                        "\n\nHata Detayları:\n\n" + unlem + "\n\n" + istem);
  EXPECT_THAT(p.hata(), HasSubstr("Tür: platform::hata\n"));
  EXPECT_THAT(p.hata(), HasSubstr("Mesaj: Sunucu 127.0.0.1:5000 adresinde başlatılamadı"));
  // A path inside the project, not the folder it was built in.
  EXPECT_THAT(p.hata(), HasSubstr("Yer: sunucu çalışırken (baslat), app/app.cpp:"));
  EXPECT_THAT(p.hata(), Not(HasSubstr("DORVEK zaten açık")));

  // The program waits for the rep; the browser is still asked for the page.
  EXPECT_FALSE(p.bitisi_bekle(1s).has_value());
  EXPECT_EQ(acici.acilan(), "http://127.0.0.1:5000\n");
  if (GetParam()) {
    p.yaz("herhangi bir şey\n");
  } else {
    p.girdiyi_kapat();
  }
  EXPECT_EQ(p.bitisi_bekle(), 0);
  ::close(soket);
}

INSTANTIATE_TEST_SUITE_P(girdi, launcher_port_dolu, ::testing::Values(true, false),
                         [](const auto& i) { return i.param ? "tek_satir" : "girdinin_sonu"; });

}  // namespace

namespace {

// A rep who starts the program twice: the second copy must not share the
// port with the first (the kernel would then hand it half the requests)
// but say that DORVEK is open already, show its page once and stop.
TEST(launcher_program, ikinci_kopya_zaten_acik_der_sayfayi_bir_kez_acar_ve_ilki_surer) {
  sahte_acici acici;
  program ilk({acici.path_ayari()});
  ASSERT_TRUE(sunucu_hazir_mi());

  sahte_acici ikincinin_acicisi;
  program ikinci({ikincinin_acicisi.path_ayari()});
  const std::string istem = "Çıkmak için ENTER tuşuna basınız...\n";
  const std::string unlem(50, '!');
  EXPECT_EQ(ikinci.ciktiyi_bekle(istem), acilis_satirlari() + "\n" + unlem +
                                             "\n!!! BİR HATA OLUŞTU VE PROGRAM DURDURULDU !!!\n" + unlem +
                                             "\n\nHata Detayları:\n\n" + unlem + "\n\n" + istem);
  EXPECT_THAT(ikinci.hata(), HasSubstr("Mesaj: DORVEK zaten açık: sayfası http://127.0.0.1:5000 adresinde."));
  EXPECT_THAT(ikinci.hata(), HasSubstr("Yer: sunucu çalışırken (baslat), app/app.cpp:"));
  // Opened before the error screen, and not again by the timer.
  EXPECT_EQ(ikincinin_acicisi.acilan(), "http://127.0.0.1:5000\n");
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(ikincinin_acicisi.acilan(1s), "http://127.0.0.1:5000\n");
  ikinci.yaz("\n");
  EXPECT_EQ(ikinci.bitisi_bekle(), 0);

  httplib::Client c("127.0.0.1", 5000);
  auto sayfa = c.Get("/");
  ASSERT_TRUE(sayfa);
  EXPECT_EQ(sayfa->status, 200);
  EXPECT_FALSE(c.Get("/programi_kapat"));
  EXPECT_EQ(ilk.bitisi_bekle(), 0);
}

// A copy of the program started from a folder of its own with its console
// into files; killed and reaped if the test ends before it does.
class kopya_program {
 public:
  kopya_program(const fs::path& ikili, const std::vector<std::string>& ortam_ekleri, const fs::path& konsol) {
    posix_spawn_file_actions_t eylemler;
    posix_spawn_file_actions_init(&eylemler);
    posix_spawn_file_actions_addopen(&eylemler, 0, "/dev/null", O_RDONLY, 0);
    const std::string cikti = konsol.string() + ".out", hata = konsol.string() + ".err";
    posix_spawn_file_actions_addopen(&eylemler, 1, cikti.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&eylemler, 2, hata.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> ortam;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string d = *e;
      if (d.starts_with("DISPLAY=") || d.starts_with("WAYLAND_DISPLAY=") || d.starts_with("PATH=") ||
          d.starts_with("TMPDIR="))
        continue;
      ortam.push_back(d);
    }
    ortam.insert(ortam.end(), ortam_ekleri.begin(), ortam_ekleri.end());
    std::vector<char*> envp;
    envp.reserve(ortam.size() + 1);
    for (auto& e : ortam) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string yol = ikili.string();
    char* argv[] = {yol.data(), nullptr};
    EXPECT_EQ(::posix_spawn(&pid_, yol.c_str(), &eylemler, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&eylemler);
  }
  ~kopya_program() { oldur(); }
  kopya_program(const kopya_program&) = delete;
  kopya_program& operator=(const kopya_program&) = delete;

  void oldur() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // Exit status once the program has ended, or nullopt after `sure`.
  std::optional<int> bitisi_bekle(std::chrono::seconds sure = 15s) {
    const auto son = saat::now() + sure;
    while (saat::now() < son) {
      int durum = 0;
      if (::waitpid(pid_, &durum, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(durum) ? WEXITSTATUS(durum) : 128 + WTERMSIG(durum);
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
};

std::string dosya_metni(const fs::path& yol) {
  std::ifstream f(yol, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Polls until `kosul` holds or the time is up; whether it held.
using test_destek::bekle;

// A program killed mid-search cleans nothing up: its Chromium dies with it
// and leaves the profile and the single-instance folder in the temporary
// folder. The next start sweeps them even when the rep never searches again,
// and leaves everything that is not ours.
TEST(launcher_program, sonraki_baslangic_yarida_oldurulen_aramanin_biraktiklarini_supurur) {
  test_destek::surec_gozcusu gozcu;
  test_destek::gecici_klasor kurulum("dorvek_kopya_");
  test_destek::gecici_klasor gecici("dorvek_gecici_");
  // Every site the search asks for lands on a port that takes the
  // connection and never answers, so the search hangs in its page load.
  test_destek::sessiz_dinleyici site;
  const int port = std::stoi(site.adres().substr(site.adres().rfind(':') + 1));

  // The program's resources come from the folder its executable is in, and
  // a Chromium there is preferred to the system's.
  const fs::path ikili = kurulum.yol() / "dorvek";
  fs::copy_file(DORVEK_IKILI, ikili);
  fs::copy(fs::path(DORVEK_IKILI).parent_path() / "templates", kurulum.yol() / "templates",
           fs::copy_options::recursive);
  fs::create_directory(kurulum.yol() / "chrome-linux64");
  const fs::path chrome = kurulum.yol() / "chrome-linux64" / "chrome";
  std::ofstream(chrome) << "#!/bin/sh\nexec '" << test_destek::chromium_yolu().string()
                        << "' \"$@\" '--host-resolver-rules=MAP * 127.0.0.1:" << port << "'\n";
  fs::permissions(chrome, fs::perms::owner_all);

  const fs::path baska = gecici.yol() / "baska-program-klasoru";
  fs::create_directory(baska);
  std::ofstream(baska / "veri") << "dokunma";

  sahte_acici acici;
  const std::vector<std::string> ortam = {acici.path_ayari(), "TMPDIR=" + gecici.yol().string()};
  fs::path profil, tekillik;
  pid_t chromium = -1;
  {
    kopya_program ilk(ikili, ortam, kurulum.yol() / "ilk");
    ASSERT_TRUE(sunucu_hazir_mi());
    httplib::Client c("127.0.0.1", 5000);
    c.set_read_timeout(1);  // the answer never comes; the search goes on
    c.Post("/", "sektor=kuaf%C3%B6r&il_ilce=Kad%C4%B1k%C3%B6y", "application/x-www-form-urlencoded");

    // Chromium has taken the profile: its lock names it, its socket the
    // single-instance folder.
    ASSERT_TRUE(bekle(
        [&] {
          std::error_code ec, kilit_hatasi, soket_hatasi;
          for (const auto& g : fs::directory_iterator(gecici.yol(), ec)) {
            if (!g.path().filename().string().starts_with("dorvek-tarayici-")) continue;
            const fs::path kilit = fs::read_symlink(g.path() / "SingletonLock", kilit_hatasi);
            const fs::path soket = fs::read_symlink(g.path() / "SingletonSocket", soket_hatasi);
            if (kilit_hatasi || soket_hatasi) return false;
            profil = g.path();
            tekillik = soket.parent_path();
            chromium = std::stoi(kilit.string().substr(kilit.string().rfind('-') + 1));
            return true;
          }
          return false;
        },
        30s))
        << "Chromium never took a profile in " << gecici.yol();
    ilk.oldur();
  }
  // The search ran on the Chromium beside the copy and had not ended.
  const std::string ilk_konsol = dosya_metni(kurulum.yol() / "ilk.out");
  EXPECT_THAT(ilk_konsol, HasSubstr("\nDEBUG: Tarayıcı aranıyor: " + chrome.string() + "\n"));
  EXPECT_THAT(ilk_konsol, Not(HasSubstr("HATA")));
  ASSERT_TRUE(bekle([&] { return !test_destek::canli_mi(chromium); }, 10s))
      << "Chromium outlived the program";
  EXPECT_EQ(tekillik.parent_path(), gecici.yol());
  EXPECT_THAT(tekillik.filename().string(), ::testing::StartsWith("org.chromium.Chromium."));
  ASSERT_TRUE(fs::exists(profil)) << "a killed program cleans nothing up";
  ASSERT_TRUE(fs::exists(tekillik));

  const auto ikinci_baslangic = saat::now();
  kopya_program ikinci(ikili, ortam, kurulum.yol() / "ikinci");
  ASSERT_TRUE(sunucu_hazir_mi());
  EXPECT_TRUE(bekle([&] { return !fs::exists(profil) && !fs::exists(tekillik); }, 10s))
      << "left after the start: " << profil << " " << tekillik;
  std::cout << "[ folders gone "
            << std::chrono::duration_cast<std::chrono::milliseconds>(saat::now() - ikinci_baslangic).count()
            << " ms after the second start ]\n";
  EXPECT_EQ(dosya_metni(baska / "veri"), "dokunma");

  httplib::Client c("127.0.0.1", 5000);
  EXPECT_FALSE(c.Get("/programi_kapat"));
  EXPECT_EQ(ikinci.bitisi_bekle(), 0);
  // The sweep says nothing on the console.
  EXPECT_EQ(dosya_metni(kurulum.yol() / "ikinci.out"), acilis_satirlari() + SAYFA_SATIRI);
  EXPECT_EQ(dosya_metni(kurulum.yol() / "ikinci.err"), "");
  EXPECT_THAT(gozcu.kalintilar(), ::testing::IsEmpty());
}

// The program started from inside its zip: Windows copies dorvek.exe alone
// into a temporary folder. The rep is told at start and on the page.
TEST(launcher_program, templates_klasoru_yoksa_acilista_ve_her_sayfada_turkce_soyler) {
  test_destek::gecici_klasor kurulum("dorvek_kopya_");
  const fs::path ikili = kurulum.yol() / "dorvek";
  fs::copy_file(DORVEK_IKILI, ikili);
  sahte_acici acici;
  kopya_program p(ikili, {acici.path_ayari()}, kurulum.yol() / "konsol");
  ASSERT_TRUE(sunucu_hazir_mi());

  httplib::Client c("127.0.0.1", 5000);
  for (const char* yol : {"/", "/?sektor=a"}) {
    auto y = c.Get(yol);
    ASSERT_TRUE(y) << yol;
    EXPECT_EQ(y->status, 500);
    EXPECT_EQ(y->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_THAT(y->body, HasSubstr("<title>DORVEK - templates klasörü bulunamadı</title>"));
    EXPECT_THAT(y->body, HasSubstr("zip dosyasını önce bir klasöre çıkarın"));
    EXPECT_THAT(y->body, Not(HasSubstr("Internal Server Error")));
  }
  auto arama = c.Post("/", "sektor=kebap&il_ilce=Fatih", "application/x-www-form-urlencoded");
  ASSERT_TRUE(arama);
  EXPECT_THAT(arama->body, HasSubstr("templates klasörü bulunamadı"));
  EXPECT_FALSE(c.Get("/programi_kapat"));
  EXPECT_EQ(p.bitisi_bekle(), 0);

  const std::string konsol = dosya_metni(kurulum.yol() / "konsol.out");
  ASSERT_THAT(konsol, ::testing::StartsWith(acilis_satirlari() + "HATA: templates klasörü bulunamadı (" +
                                            (kurulum.yol() / "templates").string() + "). "));
  const std::string ilk_satir = konsol.substr(
      acilis_satirlari().size(), konsol.find('\n', acilis_satirlari().size()) - acilis_satirlari().size());
  EXPECT_THAT(ilk_satir, HasSubstr("zip dosyasını önce bir klasöre çıkarın"));
  EXPECT_THAT(konsol, HasSubstr("\n" + SAYFA_SATIRI));
  // Each page request still leaves its line with the cause.
  EXPECT_THAT(konsol, HasSubstr("\nSayfa gösterilemedi (500): Sayfa şablonu bir dosya değil ya da yok: "));
}

// The real program forwards the page's replication to the team's server
// with the rep's login, which it keeps itself.
TEST(launcher_program, ekip_sunucusuna_baglanir_ve_cogaltmayi_iletir) {
  test_destek::couch_sunucusu couch;
  const auto kur =
      test_destek::komut_calistir({DORVEK_EKIP_KUR, couch.adres(), "ekip-istanbul", "ayse:ayse-parola"},
                                  {{"DORVEK_COUCH_YONETICI", couch.yonetici()}});
  ASSERT_EQ(kur.cikis, 0) << kur.hatalar;
  test_destek::gecici_klasor ayarlar("dorvek_ayar_");
  sahte_acici acici;
  program p({acici.path_ayari(), "XDG_CONFIG_HOME=" + ayarlar.yol().string(),
             "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/dorvek-test"});
  p.ciktiyi_bekle(SAYFA_SATIRI);
  ASSERT_TRUE(sunucu_hazir_mi());

  httplib::Client c("127.0.0.1", 5000);
  c.set_read_timeout(60);
  const httplib::Headers sayfadan = {{"Sec-Fetch-Site", "same-origin"}};
  auto yok = c.Get("/ekip/", sayfadan);
  ASSERT_TRUE(yok);
  EXPECT_EQ(yok->status, 503);
  auto baglan = c.Post("/ekip-baglantisi", sayfadan,
                       "sunucu=" + couch.adres() + "&ekip=ekip-istanbul&kullanici=ayse&parola=ayse-parola",
                       "application/x-www-form-urlencoded");
  ASSERT_TRUE(baglan);
  ASSERT_EQ(baglan->status, 200) << baglan->body;
  EXPECT_THAT(baglan->body, HasSubstr("Bağlandı: ayse · ekip-istanbul"));
  EXPECT_TRUE(fs::exists(ayarlar.yol() / "dorvek" / "ekip-baglantisi.json"));

  const std::string belge =
      R"({"temsilci":"ayse","anahtar":"k/1","firma_adi":"Kuaför","telefon":"0212","link":"","sektor":"kuaför",)"
      R"("il_ilce":"Kadıköy","durum":"Arandı","degisim":"2026-12-19T10:00:00Z","gorusmeler":[]})";
  auto koy = c.Put("/ekip/ayse%2Fk%2F1", sayfadan, belge, "application/json");
  ASSERT_TRUE(koy);
  EXPECT_EQ(koy->status, 201) << koy->body;
  auto degisiklikler = c.Get("/ekip/_changes?since=0", sayfadan);
  ASSERT_TRUE(degisiklikler);
  EXPECT_EQ(degisiklikler->status, 200);
  EXPECT_THAT(degisiklikler->body, HasSubstr("\"ayse/k/1\""));
  httplib::Client dogrudan("127.0.0.1", couch.port());
  dogrudan.set_basic_auth("ayse", "ayse-parola");
  auto orada = dogrudan.Get("/ekip-istanbul/ayse%2Fk%2F1");
  ASSERT_TRUE(orada);
  EXPECT_EQ(orada->status, 200);

  EXPECT_THAT(p.ciktiyi_bekle("Ekip parolası"),
              HasSubstr("Ekip parolası yalnızca bu oturum için hatırlanıyor: "));
  EXPECT_FALSE(c.Get("/programi_kapat", sayfadan));
  EXPECT_EQ(p.bitisi_bekle(), 0);
}

}  // namespace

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
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_destek/gecici_klasor.hpp"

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
  EXPECT_EQ(p.ciktiyi_bekle("\n" + std::string(40, '-') + "\n"), acilis_satirlari());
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
  // After the start-up lines the console holds only the search's own lines:
  // the update checker, which cannot reach its server here, says nothing.
  std::istringstream satirlar(p.cikti().substr(acilis_satirlari().size()));
  for (std::string satir; std::getline(satirlar, satir);) {
    EXPECT_TRUE(satir.starts_with("DEBUG: ") || satir.starts_with("Bot: ") ||
                satir.starts_with("KRİTİK HATA: "))
        << satir;
  }
  EXPECT_EQ(p.hata(), "");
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
  EXPECT_THAT(p.hata(), HasSubstr("Yer: sunucu çalışırken (baslat), "));
  EXPECT_THAT(p.hata(), HasSubstr("app.cpp:"));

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
// but say that it cannot start.
TEST(launcher_program, ikinci_kopya_hata_ekranini_gosterir_ve_ilki_surer) {
  sahte_acici acici;
  program ilk({acici.path_ayari()});
  ASSERT_TRUE(sunucu_hazir_mi());

  program ikinci({acici.path_ayari()});
  EXPECT_THAT(ikinci.ciktiyi_bekle("Çıkmak için ENTER tuşuna basınız...\n"),
              HasSubstr("!!! BİR HATA OLUŞTU VE PROGRAM DURDURULDU !!!"));
  EXPECT_THAT(ikinci.hata(), HasSubstr("Mesaj: Sunucu 127.0.0.1:5000 adresinde başlatılamadı"));
  ikinci.yaz("\n");
  EXPECT_EQ(ikinci.bitisi_bekle(), 0);

  httplib::Client c("127.0.0.1", 5000);
  auto sayfa = c.Get("/");
  ASSERT_TRUE(sayfa);
  EXPECT_EQ(sayfa->status, 200);
  EXPECT_FALSE(c.Get("/programi_kapat"));
  EXPECT_EQ(ilk.bitisi_bekle(), 0);
}

}  // namespace

#include "test_destek/couch_sunucusu.hpp"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace test_destek {
namespace {

// Owns both ends of a pipe; -1 marks an end that is closed or handed over, so kapat may be called
// twice on it.
struct boru {
  int uc[2] = {-1, -1};
  boru() {
    // Close-on-exec drops the child's copies of the pipe ends, while the dup2 copies on 0 to 2
    // survive. Without it the child would hold the write end of its own input and never see it
    // close.
    if (::pipe2(uc, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  }
  ~boru() {
    kapat(0);
    kapat(1);
  }
  void kapat(int i) {
    if (uc[i] >= 0) ::close(uc[i]);
    uc[i] = -1;
  }
};

// fork and exec with the three standard streams on the given descriptors.
int baslat(const std::vector<std::string>& argumanlar,
           const std::vector<std::pair<std::string, std::string>>& ortam, int girdi, int cikti, int hatalar) {
  std::vector<std::string> ortam_metni;
  for (char** e = environ; *e != nullptr; ++e) ortam_metni.emplace_back(*e);
  for (const auto& [ad, deger] : ortam) ortam_metni.push_back(ad + "=" + deger);
  std::vector<char*> argv, envp;
  for (const auto& a : argumanlar) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Pointers are taken only once ortam_metni is complete, since a growing vector moves its
  // strings.
  for (auto& e : ortam_metni) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(girdi, 0);
    ::dup2(cikti, 1);
    ::dup2(hatalar, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace

couch_sunucusu::couch_sunucusu(const std::string& yonetici) : yonetici_(yonetici) {
  boru girdi, cikti;
  pid_ = baslat({DORVEK_NODE, DORVEK_COUCH_BETIGI}, {{"DORVEK_COUCH_YONETICI", yonetici}}, girdi.uc[0],
                cikti.uc[1], cikti.uc[1]);
  // The write end passes from the local boru to the object; otherwise boru's destructor would
  // close it on return and the server would end.
  girdi_ = girdi.uc[1];
  girdi.uc[1] = -1;
  // With the parent's copy closed, read returns 0 if the child dies early, and the loop stops
  // before the deadline.
  cikti.kapat(1);
  std::string okunan;
  const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < son) {
    pollfd p{cikti.uc[0], POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char tampon[512];
    const ssize_t n = ::read(cikti.uc[0], tampon, sizeof tampon);
    if (n <= 0) break;
    okunan.append(tampon, static_cast<size_t>(n));
    const size_t yer = okunan.find("PORT ");
    // A read may cut the number short: "PORT 51" and then "234\n" must give 51234, so the newline
    // is awaited.
    if (yer != std::string::npos && okunan.find('\n', yer) != std::string::npos) {
      port_ = std::atoi(okunan.c_str() + yer + 5);
      return;
    }
  }
  this->~couch_sunucusu();
  throw std::runtime_error("CouchDB yerine geçen sunucu açılmadı: " + okunan);
}

couch_sunucusu::~couch_sunucusu() {
  if (girdi_ >= 0) ::close(girdi_);
  girdi_ = -1;
  if (pid_ > 0) {
    // It ends by itself when its input closes; a stuck one is ended.
    for (int i = 0; i < 50; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      ::usleep(100 * 1000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

std::string couch_sunucusu::adres() const { return "http://127.0.0.1:" + std::to_string(port_); }

komut_sonucu komut_calistir(const std::vector<std::string>& argumanlar,
                            const std::vector<std::pair<std::string, std::string>>& ortam,
                            const std::string& girdi) {
  boru g, c, h;
  const pid_t pid = baslat(argumanlar, ortam, g.uc[0], c.uc[1], h.uc[1]);
  g.kapat(0);
  c.kapat(1);
  h.kapat(1);
  size_t yazilan = 0;
  komut_sonucu s;
  const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  ::signal(SIGPIPE, SIG_IGN);
  if (girdi.empty()) g.kapat(1);
  while ((c.uc[0] >= 0 || h.uc[0] >= 0) && std::chrono::steady_clock::now() < son) {
    // poll ignores a negative descriptor and sets its revents to 0, so closed streams drop out by
    // themselves.
    pollfd p[3] = {{c.uc[0], POLLIN, 0}, {h.uc[0], POLLIN, 0}, {g.uc[1], POLLOUT, 0}};
    if (::poll(p, 3, 200) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (p[i].revents == 0) continue;
      char tampon[4096];
      const ssize_t n = ::read(p[i].fd, tampon, sizeof tampon);
      if (n <= 0) {
        (i == 0 ? c : h).kapat(0);
      } else {
        (i == 0 ? s.cikti : s.hatalar).append(tampon, static_cast<size_t>(n));
      }
    }
    if (p[2].revents != 0) {
      const ssize_t n = ::write(g.uc[1], girdi.data() + yazilan, girdi.size() - yazilan);
      if (n > 0) yazilan += static_cast<size_t>(n);
      if (n <= 0 || yazilan == girdi.size()) g.kapat(1);
    }
  }
  int durum = 0;
  // An end still open here means the deadline passed; the killed child then yields -1.
  if (c.uc[0] >= 0 || h.uc[0] >= 0) ::kill(pid, SIGKILL);
  ::waitpid(pid, &durum, 0);
  s.cikis = WIFEXITED(durum) ? WEXITSTATUS(durum) : -1;
  return s;
}

couch_sunucusu::yanit couch_sunucusu::belge(const std::string& veritabani, const std::string& id) const {
  httplib::Client c("127.0.0.1", port_);
  const std::size_t ayrac = yonetici_.find(':');
  c.set_basic_auth(yonetici_.substr(0, ayrac), yonetici_.substr(ayrac + 1));
  std::string yol = "/" + veritabani + "/";
  for (const unsigned char ch : id) {
    char b[4];
    std::snprintf(b, sizeof b, "%%%02X", ch);
    // Encoding every byte but letters and digits keeps an id in one path segment: "a/b" becomes
    // "a%2Fb".
    yol += std::isalnum(ch) != 0 ? std::string(1, static_cast<char>(ch)) : std::string(b);
  }
  auto y = c.Get(yol);
  if (!y) return {};
  return {y->status, y->body};
}

}  // namespace test_destek

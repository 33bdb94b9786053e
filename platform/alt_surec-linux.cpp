#include "platform/alt_surec.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/hata.hpp"
#include "platform/yol.hpp"

extern char** environ;

namespace platform {
namespace {

// The child's view of the two pipes.
constexpr int COCUK_OKUR = 3;
constexpr int COCUK_YAZAR = 4;
// Where the child keeps the report pipe until exec closes it.
constexpr int COCUK_RAPOR = 5;
// Above every descriptor the child must end up with, so that moving a pipe
// end out of the way can never land on one of 0 to 5.
constexpr int GECICI_TABAN = 10;

// How often a wait looks at whether the child is still alive.
constexpr std::chrono::milliseconds YOKLAMA_ARALIGI{100};

// The longest wait for the child to reach exec; it only has a few system
// calls to make, so this is a bound for a stuck machine, not a delay.
constexpr std::chrono::seconds EXEC_ZAMAN_ASIMI{10};

// What the child sends back when it could not reach the program.
struct cocuk_raporu {
  int asama;  // 0: setting up the descriptors, 1: exec
  int hata_kodu;
};

void kapat(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The descriptors made for one launch; whatever the parent does not keep is
// closed when the launch ends, on every path.
struct boru_cifti {
  int uc[2] = {-1, -1};
  ~boru_cifti() {
    kapat(uc[0]);
    kapat(uc[1]);
  }
  void ac() {
    if (::pipe2(uc, O_CLOEXEC) != 0) {
      throw hata(std::string("Alt süreç için boru açılamadı: ") + std::strerror(errno));
    }
  }
  int birak(int i) {
    int fd = uc[i];
    uc[i] = -1;
    return fd;
  }
};

// Rounded up: a wait must never end before its deadline.
int kalan_ms(zaman_noktasi son) {
  auto kalan = std::chrono::ceil<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<long long>(kalan.count(), 0, INT_MAX));
}

std::string neden(int hata_kodu) {
  switch (hata_kodu) {
    case ENOENT:
      return "dosya yok";
    case EACCES:
      return "çalıştırma izni yok";
    case ENOEXEC:
      return "çalıştırılabilir bir dosya değil";
    default:
      return std::strerror(hata_kodu);
  }
}

[[noreturn]] void rapor_et_ve_cik(int fd, int asama) {
  cocuk_raporu r{asama, errno};
  ssize_t yazilan = ::write(fd, &r, sizeof r);
  (void)yazilan;  // nobody to tell if even this fails
  ::_exit(127);
}

// Runs in the child between fork and exec, so only async-signal-safe calls.
[[noreturn]] void cocukta_calistir(const char* yol, char* const* argv, char* const* envp, pid_t ebeveyn,
                                   int okur, int yazar, int rapor, int hata_cikisi, int en_yuksek_fd) {
  // Killed with the thread that forked us. The parent may already have gone
  // before the request took hold; then nobody would ever kill us.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != ebeveyn) ::_exit(127);

  // The program must start with no signal blocked or ignored because the
  // forking thread had it so: a blocked SIGTERM would make it unstoppable.
  sigset_t bos;
  sigemptyset(&bos);
  ::sigprocmask(SIG_SETMASK, &bos, nullptr);
  struct sigaction varsayilan {};
  varsayilan.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) {
    if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &varsayilan, nullptr);
  }

  // First move all three ends above the target numbers: an end may already
  // sit on 3, 4 or 5, and dup2 onto the same number would leave it
  // close-on-exec (Chromium then finds no pipe).
  int o = ::fcntl(okur, F_DUPFD_CLOEXEC, GECICI_TABAN);
  int y = ::fcntl(yazar, F_DUPFD_CLOEXEC, GECICI_TABAN);
  int r = ::fcntl(rapor, F_DUPFD_CLOEXEC, GECICI_TABAN);
  int h = hata_cikisi < 0 ? -1 : ::fcntl(hata_cikisi, F_DUPFD_CLOEXEC, GECICI_TABAN);
  if (r < 0) rapor_et_ve_cik(rapor, 0);
  if (o < 0 || y < 0 || (hata_cikisi >= 0 && h < 0)) rapor_et_ve_cik(r, 0);
  // dup2 onto another number gives a descriptor without close-on-exec; the
  // report pipe gets it back so that a successful exec closes it.
  if (::dup2(o, COCUK_OKUR) < 0 || ::dup2(y, COCUK_YAZAR) < 0 || ::dup2(r, COCUK_RAPOR) < 0 ||
      ::fcntl(COCUK_RAPOR, F_SETFD, FD_CLOEXEC) < 0) {
    rapor_et_ve_cik(r, 0);
  }
  // Its standard error goes to the file given, before the moved copy goes
  // with everything above the report pipe.
  if (h >= 0 && ::dup2(h, 2) < 0) rapor_et_ve_cik(COCUK_RAPOR, 0);
  // The server's accepted sockets and everything else are inheritable.
  if (::close_range(COCUK_RAPOR + 1, ~0U, 0) != 0) {
    for (int fd = COCUK_RAPOR + 1; fd <= en_yuksek_fd; ++fd) ::close(fd);
  }
  // Chromium's own chatter must not reach our console.
  int bos_aygit = ::open("/dev/null", O_RDWR);
  if (bos_aygit < 0) rapor_et_ve_cik(COCUK_RAPOR, 0);
  for (int fd = 0; fd <= (h >= 0 ? 1 : 2); ++fd) {
    if (::dup2(bos_aygit, fd) < 0) rapor_et_ve_cik(COCUK_RAPOR, 0);
  }
  if (bos_aygit > 2) ::close(bos_aygit);

  ::execve(yol, argv, envp);
  rapor_et_ve_cik(COCUK_RAPOR, 1);
}

// A write to a pipe whose reader is gone raises SIGPIPE in the writing
// thread, which ends the program by default. It is held back for this thread
// alone while the write runs, and a SIGPIPE that the write caused is taken
// away before the old mask returns; the rest of the program keeps its own
// handling of the signal.
class sigpipe_engeli {
 public:
  sigpipe_engeli() {
    sigemptyset(&kume_);
    sigaddset(&kume_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &kume_, &eski_);
    sigset_t bekleyen;
    sigpending(&bekleyen);
    onceden_bekliyordu_ = sigismember(&bekleyen, SIGPIPE) == 1;
  }
  ~sigpipe_engeli() {
    if (bizim_yuzumuzden_ && !onceden_bekliyordu_) {
      timespec sifir{};
      while (::sigtimedwait(&kume_, nullptr, &sifir) < 0 && errno == EINTR) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &eski_, nullptr);
  }
  void epipe_oldu() { bizim_yuzumuzden_ = true; }

 private:
  sigset_t kume_;
  sigset_t eski_;
  bool onceden_bekliyordu_ = false;
  bool bizim_yuzumuzden_ = false;
};

// The environment of a child given a temporary folder of its own: ours with
// TMPDIR replaced.
std::vector<std::string> ortam_tmpdir_ile(const std::filesystem::path& gecici_klasor) {
  std::vector<std::string> ortam;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).starts_with("TMPDIR=")) continue;
    ortam.emplace_back(*e);
  }
  ortam.push_back("TMPDIR=" + yol_metni(gecici_klasor));
  return ortam;
}

}  // namespace

// Our ends of the pipes and the child's id; -1 once closed or reaped.
struct alt_surec::ic {
  int kimlik = -1;
  int yazma_ucu = -1;  // our end of the child's descriptor 3
  int okuma_ucu = -1;  // our end of the child's descriptor 4

  bool bitti_mi() const;
  void borulari_kapat() {
    kapat(yazma_ucu);
    kapat(okuma_ucu);
  }
};

alt_surec::alt_surec(const std::filesystem::path& yurutulebilir, const std::vector<std::string>& argumanlar,
                     const std::filesystem::path& gecici_klasor, const std::filesystem::path& hata_dosyasi)
    : ic_(std::make_unique<ic>()) {
  // Everything the child needs is prepared here: after fork it may not
  // allocate.
  std::string yol = yol_metni(yurutulebilir);
  std::vector<std::string> metinler;
  metinler.reserve(argumanlar.size() + 1);
  metinler.push_back(yol);
  metinler.insert(metinler.end(), argumanlar.begin(), argumanlar.end());
  std::vector<char*> argv;
  argv.reserve(metinler.size() + 1);
  for (auto& m : metinler) argv.push_back(m.data());
  argv.push_back(nullptr);
  std::vector<std::string> ortam_metinleri;
  std::vector<char*> ortam;
  char** envp = environ;
  if (!gecici_klasor.empty()) {
    ortam_metinleri = ortam_tmpdir_ile(gecici_klasor);
    for (auto& m : ortam_metinleri) ortam.push_back(m.data());
    ortam.push_back(nullptr);
    envp = ortam.data();
  }
  long acik_sinir = ::sysconf(_SC_OPEN_MAX);
  int en_yuksek_fd = acik_sinir > 0 && acik_sinir < INT_MAX ? static_cast<int>(acik_sinir) : 65536;

  boru_cifti komut, cevap, rapor;  // child reads komut, writes cevap and rapor
  komut.ac();
  cevap.ac();
  rapor.ac();
  boru_cifti hata_cikisi;  // only uc[0]: the file of the child's standard error
  if (!hata_dosyasi.empty()) {
    hata_cikisi.uc[0] =
        ::open(yol_metni(hata_dosyasi).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (hata_cikisi.uc[0] < 0) {
      throw hata("Program başlatılamadı: " + yol +
                 ": hata çıktısı dosyası açılamadı: " + yol_metni(hata_dosyasi) + ": " + neden(errno));
    }
  }

  pid_t ebeveyn = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) {
    throw hata("Program başlatılamadı: " + yol + ": " + neden(errno));
  }
  if (pid == 0) {
    cocukta_calistir(yol.c_str(), argv.data(), envp, ebeveyn, komut.uc[0], cevap.uc[1], rapor.uc[1],
                     hata_cikisi.uc[0], en_yuksek_fd);
  }
  ic_->kimlik = pid;
  ic_->yazma_ucu = komut.birak(1);
  ic_->okuma_ucu = cevap.birak(0);
  kapat(rapor.uc[1]);  // so that the read below ends at the child's exec

  // The report pipe stays silent and closes when exec succeeds; otherwise
  // it carries the reason, and the half-started child is reaped here.
  cocuk_raporu r{};
  size_t alinan = 0;
  auto son = std::chrono::steady_clock::now() + EXEC_ZAMAN_ASIMI;
  for (;;) {
    pollfd p{rapor.uc[0], POLLIN, 0};
    int n = ::poll(&p, 1, kalan_ms(son));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // no word within the bound: treat the child as stuck
    ssize_t k = ::read(rapor.uc[0], reinterpret_cast<char*>(&r) + alinan, sizeof r - alinan);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    alinan += static_cast<size_t>(k);
    if (alinan == sizeof r) break;
  }
  bool calisti = alinan == 0 && std::chrono::steady_clock::now() < son;
  if (!calisti) {
    sonlandir(std::chrono::milliseconds(0));
    if (alinan == sizeof r && r.asama == 1) {
      throw hata("Program başlatılamadı: " + yol + ": " + neden(r.hata_kodu));
    }
    if (alinan == sizeof r) {
      throw hata("Program başlatılamadı: " + yol + ": alt süreç hazırlanamadı (" + neden(r.hata_kodu) + ")");
    }
    throw hata("Program başlatılamadı: " + yol + ": alt süreç yanıt vermedi");
  }

  // Our ends never block: every wait goes through poll with a deadline.
  ::fcntl(ic_->yazma_ucu, F_SETFL, ::fcntl(ic_->yazma_ucu, F_GETFL) | O_NONBLOCK);
  ::fcntl(ic_->okuma_ucu, F_SETFL, ::fcntl(ic_->okuma_ucu, F_GETFL) | O_NONBLOCK);
}

alt_surec::~alt_surec() { sonlandir(std::chrono::milliseconds(0)); }

int alt_surec::kimlik() const { return ic_->kimlik; }

boru_durumu alt_surec::yaz(std::string_view veri, zaman_noktasi son) {
  if (ic_->yazma_ucu < 0) return boru_durumu::kapandi;
  sigpipe_engeli engel;
  while (!veri.empty()) {
    ssize_t n = ::write(ic_->yazma_ucu, veri.data(), veri.size());
    if (n > 0) {
      veri.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) {
      engel.epipe_oldu();
      return boru_durumu::kapandi;
    }
    if (n < 0 && errno != EAGAIN) return boru_durumu::kapandi;
    // The pipe is full: the child is not reading right now.
    for (;;) {
      int bekle = std::min<int>(kalan_ms(son), YOKLAMA_ARALIGI.count());
      pollfd p{ic_->yazma_ucu, POLLOUT, 0};
      int k = ::poll(&p, 1, bekle);
      if (k < 0 && errno == EINTR) continue;
      if (k > 0) break;  // writable, or an error that the write will report
      if (ic_->bitti_mi()) return boru_durumu::kapandi;
      if (kalan_ms(son) == 0) return boru_durumu::zaman_asimi;
    }
  }
  return boru_durumu::tamam;
}

boru_durumu alt_surec::oku(std::string& tampon, zaman_noktasi son) {
  if (ic_->okuma_ucu < 0) return boru_durumu::kapandi;
  for (;;) {
    int bekle = std::min<int>(kalan_ms(son), YOKLAMA_ARALIGI.count());
    pollfd p{ic_->okuma_ucu, POLLIN, 0};
    int k = ::poll(&p, 1, bekle);
    if (k < 0 && errno == EINTR) continue;
    if (k > 0) {
      char parca[65536];
      ssize_t n = ::read(ic_->okuma_ucu, parca, sizeof parca);
      if (n > 0) {
        tampon.append(parca, static_cast<size_t>(n));
        return boru_durumu::tamam;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return boru_durumu::kapandi;  // end of file: the child closed its end
    }
    // Chromium's helpers could keep the pipe open after the browser itself
    // has died, so silence alone does not prove that it still lives.
    if (ic_->bitti_mi()) return boru_durumu::kapandi;
    if (kalan_ms(son) == 0) return boru_durumu::zaman_asimi;
  }
}

bool alt_surec::ic::bitti_mi() const {
  if (kimlik < 0) return true;
  // WNOWAIT leaves the child a zombie: its id stays ours until the reaping.
  siginfo_t bilgi{};
  if (::waitid(P_PID, static_cast<id_t>(kimlik), &bilgi, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno == ECHILD;  // reaped behind our back (SIGCHLD ignored)
  }
  return bilgi.si_pid != 0;
}

bool alt_surec::bitmesini_bekle(zaman_noktasi son) {
  while (ic_->kimlik >= 0) {
    int durum = 0;
    pid_t p = ::waitpid(ic_->kimlik, &durum, WNOHANG);
    if (p == ic_->kimlik || (p < 0 && errno == ECHILD)) {
      ic_->kimlik = -1;
      break;
    }
    if (p < 0 && errno == EINTR) continue;
    if (std::chrono::steady_clock::now() >= son) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void alt_surec::sonlandir(std::chrono::milliseconds muhlet) {
  // Chromium reads the end of its pipe as the request to shut down, so
  // closing the pipes first already starts an orderly end.
  ic_->borulari_kapat();
  if (ic_->kimlik < 0) return;
  if (muhlet.count() > 0) {
    ::kill(ic_->kimlik, SIGTERM);
    if (bitmesini_bekle(std::chrono::steady_clock::now() + muhlet)) return;
  }
  ::kill(ic_->kimlik, SIGKILL);
  // A killed process always ends; this wait is bounded by the kernel.
  int durum = 0;
  while (::waitpid(ic_->kimlik, &durum, 0) < 0 && errno == EINTR) {
  }
  ic_->kimlik = -1;
}

}  // namespace platform

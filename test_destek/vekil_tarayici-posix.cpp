// The stand-in browser's system part on Linux.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "test_destek/vekil_tarayici_os.hpp"

namespace test_destek::vekil {

// Thin wrappers over POSIX calls: oku and yaz retry when a signal interrupts them, and
// kopya_baslat forks, then re-executes the same binary.
std::vector<std::string> argumanlar(int argc, char** argv) { return {argv, argv + argc}; }

std::optional<std::string> ortam(const char* ad) {
  const char* d = std::getenv(ad);
  if (d == nullptr) return std::nullopt;
  return std::string(d);
}

long kimlik() { return ::getpid(); }

long kopya_baslat(const char* arguman, bool borularla) {
  pid_t pid = ::fork();
  // Only the parent returns, with -1 if fork failed; a failed execv shows only as the child's exit
  // status 127.
  if (pid != 0) return pid;
  // Open descriptors survive execv unless marked close-on-exec, so the copy would otherwise keep
  // both pipes open.
  if (!borularla) {
    ::close(3);
    ::close(4);
  }
  char self[] = "/proc/self/exe";
  char* argv[] = {self, const_cast<char*>(arguman), nullptr};
  ::execv(self, argv);
  ::_exit(127);
}

void profili_tut(const std::string&) {}

// An ignored signal stays ignored across execv, so a copy started later ignores SIGTERM too.
void bitirme_isteklerini_yoksay() { ::signal(SIGTERM, SIG_IGN); }

long oku(int fd, char* tampon, std::size_t boyut) {
  for (;;) {
    ssize_t n = ::read(fd, tampon, boyut);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

bool yaz(int fd, const std::string& veri) {
  size_t yazilan = 0;
  // A write may be partial: if 4 of 10 bytes go, the next starts at offset 4 with 6 left.
  while (yazilan < veri.size()) {
    ssize_t n = ::write(fd, veri.data() + yazilan, veri.size() - yazilan);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    yazilan += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace test_destek::vekil

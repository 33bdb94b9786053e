#include "platform/surec.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/hata.hpp"

extern char** environ;

namespace platform {

void hemen_cik(int durum) { ::_exit(durum); }

void ortam_degiskeni_ayarla(const std::string& ad, const std::string& deger) {
  if (::setenv(ad.c_str(), deger.c_str(), 1) != 0) {
    throw hata("Ortam değişkeni ayarlanamadı: " + ad + " (" + std::strerror(errno) + ")");
  }
}

std::filesystem::path ortam_yolu(const std::string& ad) {
  const char* deger = std::getenv(ad.c_str());
  return deger == nullptr ? std::filesystem::path() : std::filesystem::path(deger);
}

std::filesystem::path kaynak_klasoru() {
  std::error_code ec;
  auto yol = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    throw hata("Programın bulunduğu klasör bulunamadı: " + ec.message());
  }
  return yol.parent_path();
}

bool adres_ac(const std::string& adres, bool /*yeni_pencere*/) {
  // xdg-open has no way to ask for a new window; the desktop's browser
  // decides. Its output would mix into our console, so it goes to /dev/null,
  // and it must not inherit the server's sockets (they are not close-on-exec).
  posix_spawn_file_actions_t eylemler;
  if (posix_spawn_file_actions_init(&eylemler) != 0) return false;
  posix_spawn_file_actions_addopen(&eylemler, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&eylemler, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&eylemler, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&eylemler, STDERR_FILENO + 1);

  std::string program = "xdg-open";
  std::vector<char*> argv = {program.data(), const_cast<char*>(adres.c_str()), nullptr};
  pid_t pid = -1;
  int sonuc = ::posix_spawnp(&pid, program.c_str(), &eylemler, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&eylemler);
  if (sonuc != 0) return false;

  std::thread([pid] {
    int durum = 0;
    while (::waitpid(pid, &durum, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

// glibc keeps freed memory in the arena of the thread that freed it, and
// returns an arena's pages only from its top; malloc_trim gives back every
// whole free page of every arena. Under AddressSanitizer, whose allocator
// stands in for glibc's, glibc's arenas were never set up and malloc_trim
// would read through a null one: the sanitizer keeps its own memory.
void bos_bellegi_birak() {
#if !defined(__SANITIZE_ADDRESS__)
  ::malloc_trim(0);
#endif
}

std::size_t tutulan_bellek() {
  // statm's second figure is the resident set in pages; one short read.
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char metin[128];
  const ssize_t n = ::read(fd, metin, sizeof metin - 1);
  ::close(fd);
  if (n <= 0) return 0;
  metin[n] = '\0';
  unsigned long long toplam = 0, yerlesik = 0;
  if (std::sscanf(metin, "%llu %llu", &toplam, &yerlesik) != 2) return 0;
  return static_cast<std::size_t>(yerlesik) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace platform

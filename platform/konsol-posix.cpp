#include "platform/konsol.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace platform {
namespace {

// One write(2) per line: stdio buffers would hold lines back until the
// process ends at once, and would lose them then.
void tamamini_yaz(int fd, std::string_view satir) {
  std::string tampon;
  tampon.reserve(satir.size() + 1);
  tampon.append(satir);
  tampon.push_back('\n');
  const char* p = tampon.data();
  size_t kalan = tampon.size();
  while (kalan > 0) {
    ssize_t n = ::write(fd, p, kalan);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed console cannot be reported anywhere
    }
    p += n;
    kalan -= static_cast<size_t>(n);
  }
}

}  // namespace

void satir_yaz(std::string_view satir) { tamamini_yaz(STDOUT_FILENO, satir); }

void hata_satiri_yaz(std::string_view satir) { tamamini_yaz(STDERR_FILENO, satir); }

void konsol_basligini_koy(std::string_view /*baslik*/) {}

bool satir_oku() {
  bool herhangi = false;
  char c;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return herhangi;
    herhangi = true;
    if (c == '\n') return true;
  }
}

}  // namespace platform

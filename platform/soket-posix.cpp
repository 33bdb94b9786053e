#include "platform/soket.hpp"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace platform {

// cpp-httplib's default options set SO_REUSEPORT on Linux, with which a
// second program binds a port that is already taken without any error.
// SO_REUSEADDR alone only lets us bind again over connections of an earlier
// run that are still closing.
void dinleme_soketini_ayarla(soket_numarasi soket) {
  const int fd = static_cast<int>(soket);
  int evet = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &evet, sizeof(evet));
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void soket_hatasini_unut() { errno = 0; }

std::string soket_hatasi() { return errno != 0 ? std::strerror(errno) : std::string(); }

}  // namespace platform

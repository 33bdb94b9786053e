// Who holds a profile on Linux: Chromium's SingletonLock is a symbolic link
// whose target is "<host>-<pid>".
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <string>

#include "tarayici/profil.hpp"

namespace tarayici::ic {

bool kilit_sahibi_yasiyor(const std::string& kilit) {
  const size_t tire = kilit.rfind('-');
  if (tire == std::string::npos || tire + 1 == kilit.size()) return true;  // unreadable: leave it
  const std::string sunucu = kilit.substr(0, tire), numara = kilit.substr(tire + 1);
  if (numara.size() > 9 || numara.find_first_not_of("0123456789") != std::string::npos) return true;
  char ad[HOST_NAME_MAX + 1] = {};
  if (::gethostname(ad, sizeof ad - 1) != 0) return true;
  // A lock taken on another machine names a process we cannot see; on a
  // temporary folder of this machine it means the host was renamed since.
  if (sunucu != ad) return false;
  const pid_t pid = static_cast<pid_t>(std::stol(numara));
  if (pid <= 0) return true;
  // A Chromium whose parent was killed with it stays a zombie until the
  // system reaps it: that is no Chromium that runs.
  std::ifstream stat("/proc/" + numara + "/stat");
  if (stat) {
    std::string metin((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t kapanis = metin.rfind(')');
    return kapanis == std::string::npos || kapanis + 2 >= metin.size() || metin[kapanis + 2] != 'Z';
  }
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool bizim_mi(const std::filesystem::path& yol) {
  struct stat bilgi {};
  return ::lstat(yol.c_str(), &bilgi) == 0 && bilgi.st_uid == ::geteuid();
}

}  // namespace tarayici::ic

#include "platform/gecici_klasor.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/hata.hpp"
#include "platform/yol.hpp"

namespace platform {

std::filesystem::path sistem_gecici_klasoru() {
  // A TMPDIR that names nothing usable (a leftover from another session, a
  // typing error) must not make every search fail: /tmp is always there.
  const char* degisken = std::getenv("TMPDIR");
  if (degisken != nullptr && degisken[0] != '\0') {
    std::error_code ec;
    if (std::filesystem::is_directory(degisken, ec) && ::access(degisken, W_OK | X_OK) == 0) {
      return metinden_yol(degisken);
    }
  }
  if (::access("/tmp", W_OK | X_OK) != 0) {
    throw hata(std::string("Geçici klasör kullanılamıyor: /tmp: ") + std::strerror(errno));
  }
  return "/tmp";
}

std::filesystem::path gecici_klasor_olustur(const std::string& onek) {
  // mkdtemp makes the directory with mode 0700: only this user can enter it.
  std::string sablon = yol_metni(sistem_gecici_klasoru() / (onek + "XXXXXX"));
  if (::mkdtemp(sablon.data()) == nullptr) {
    throw hata("Geçici klasör oluşturulamadı: " + sablon + ": " + std::strerror(errno));
  }
  return metinden_yol(sablon);
}

}  // namespace platform

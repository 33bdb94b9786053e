/*
 * Points the console descriptors at a temporary file and keeps duplicates of the old ones, which
 * are put back before the file is read.
 */
#include "test_destek/konsol_yakalayici.hpp"

#include <unistd.h>

#include <stdexcept>

namespace test_destek {

konsol_yakalayici::konsol_yakalayici(bool hata_da) : dosya_(std::tmpfile()) {
  if (dosya_ == nullptr) throw std::runtime_error("tmpfile");
  // Text still buffered from before the capture must reach the console now, or it would land in
  // the file.
  std::fflush(nullptr);
  eski_cikti_ = ::dup(STDOUT_FILENO);
  ::dup2(::fileno(dosya_), STDOUT_FILENO);
  if (hata_da) {
    eski_hata_ = ::dup(STDERR_FILENO);
    ::dup2(::fileno(dosya_), STDERR_FILENO);
  }
}

konsol_yakalayici::~konsol_yakalayici() {
  geri_ver();
  std::fclose(dosya_);
}

// Setting each saved descriptor to -1 makes a repeated call harmless, as when the destructor
// follows metin().
void konsol_yakalayici::geri_ver() {
  std::fflush(nullptr);
  if (eski_cikti_ >= 0) {
    ::dup2(eski_cikti_, STDOUT_FILENO);
    ::close(eski_cikti_);
    eski_cikti_ = -1;
  }
  if (eski_hata_ >= 0) {
    ::dup2(eski_hata_, STDERR_FILENO);
    ::close(eski_hata_);
    eski_hata_ = -1;
  }
}

std::string konsol_yakalayici::metin() {
  geri_ver();
  // The writes went through the descriptors and moved the offset that this
  // stream shares with them.
  std::rewind(dosya_);
  std::string s;
  char tampon[4096];
  size_t n;
  while ((n = std::fread(tampon, 1, sizeof tampon, dosya_)) > 0) s.append(tampon, n);
  return s;
}

// For "a\n\nb" the loop yields "a" and "", and the remainder "b" is added after it; "a\n" yields
// just "a".
std::vector<std::string> konsol_yakalayici::satirlar() {
  const std::string s = metin();
  std::vector<std::string> sonuc;
  size_t bas = 0;
  for (size_t son; (son = s.find('\n', bas)) != std::string::npos; bas = son + 1) {
    sonuc.push_back(s.substr(bas, son - bas));
  }
  if (bas < s.size()) sonuc.push_back(s.substr(bas));
  return sonuc;
}

}  // namespace test_destek

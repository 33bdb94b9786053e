#pragma once
// Test-only: what this process writes to its console.

#include <cstdio>
#include <string>
#include <vector>

namespace test_destek {

// While it lives, standard output (descriptor 1, where platform::satir_yaz
// writes) goes into a temporary file instead of the console, and with
// `hata_da` standard error (descriptor 2) too, whichever thread writes.
// Buffered stdio output is flushed on the way in and out, so it lands where
// it was written.
class konsol_yakalayici {
 public:
  explicit konsol_yakalayici(bool hata_da = false);
  // Gives the console back if metin() or satirlar() has not.
  ~konsol_yakalayici();
  konsol_yakalayici(const konsol_yakalayici&) = delete;
  konsol_yakalayici& operator=(const konsol_yakalayici&) = delete;

  // Gives the console back and returns everything written meanwhile.
  std::string metin();

  // The same text as lines without their "\n"; an unfinished last line
  // counts as one.
  std::vector<std::string> satirlar();

 private:
  void geri_ver();

  std::FILE* dosya_;
  int eski_cikti_ = -1;
  int eski_hata_ = -1;
};

}  // namespace test_destek

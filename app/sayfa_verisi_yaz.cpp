// Writes what the program gives the page's script (sayfa_verisi) to the
// file named by its one argument, so that the page's Node tests read the
// record's columns and the finder's timings as the page gets them, never a
// copy of their own.
#include <fstream>
#include <iostream>

#include "app/sayfa_verisi.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "kullanım: sayfa_verisi_yaz DOSYA\n";
    return 2;
  }
  std::ofstream dosya(argv[1], std::ios::binary | std::ios::trunc);
  dosya << app::ic::sayfa_verisi() << '\n';
  dosya.close();
  if (!dosya) {
    std::cerr << "yazılamadı: " << argv[1] << '\n';
    return 1;
  }
  return 0;
}

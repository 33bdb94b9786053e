// Temporary: the Windows child process, temporary folders and rights are
// being written on a branch of their own. Until they are merged this keeps
// dorvek.exe linking; a search then reports that it cannot start the
// browser. Delete this file when alt_surec-win32.cpp arrives (CMake then
// stops using it by itself).
#include "platform/alt_surec.hpp"
#include "platform/gecici_klasor.hpp"
#include "platform/hata.hpp"
#include "platform/yetki.hpp"

namespace platform {

struct alt_surec::ic {};

alt_surec::alt_surec(const std::filesystem::path&, const std::vector<std::string>&,
                     const std::filesystem::path&) {
  throw hata("Windows alt süreci henüz yok");
}
alt_surec::~alt_surec() = default;
int alt_surec::kimlik() const { return -1; }
boru_durumu alt_surec::yaz(std::string_view, zaman_noktasi) { return boru_durumu::kapandi; }
boru_durumu alt_surec::oku(std::string&, zaman_noktasi) { return boru_durumu::kapandi; }
bool alt_surec::bitmesini_bekle(zaman_noktasi) { return true; }
void alt_surec::sonlandir(std::chrono::milliseconds) {}

std::filesystem::path sistem_gecici_klasoru() { throw hata("Windows alt süreci henüz yok"); }
std::filesystem::path gecici_klasor_olustur(const std::string&) {
  throw hata("Windows alt süreci henüz yok");
}

bool yonetici_mi() { return false; }

}  // namespace platform

// Chromium's helpers on Linux, found through /proc: a process's parent and
// start time are fields of /proc/<pid>/stat.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tarayici/yardimci.hpp"

namespace tarayici::ic {
namespace {

struct durum {
  char hal;  // 'Z' for a zombie
  int ebeveyn;
  unsigned long long baslangic;
};

// The fields of /proc/<pid>/stat we need; nullopt when it has gone. The
// command name may hold anything, so the fields are read after its last ')'.
std::optional<durum> durumu_oku(int kimlik) {
  std::ifstream dosya("/proc/" + std::to_string(kimlik) + "/stat");
  if (!dosya) return std::nullopt;
  std::string metin((std::istreambuf_iterator<char>(dosya)), std::istreambuf_iterator<char>());
  const size_t kapanis = metin.rfind(')');
  if (kapanis == std::string::npos) return std::nullopt;
  std::istringstream alanlar(metin.substr(kapanis + 1));
  durum d{};
  alanlar >> d.hal >> d.ebeveyn;
  // Fields 5 to 21 lie between the parent and the start time.
  std::string atla;
  for (int i = 5; i <= 21; ++i) alanlar >> atla;
  alanlar >> d.baslangic;
  if (!alanlar) return std::nullopt;
  return d;
}

// Still the same process, and not yet ended.
bool suruyor(const yardimci_sureci& y) {
  std::optional<durum> d = durumu_oku(y.kimlik);
  return d && d->baslangic == y.baslangic && d->hal != 'Z';
}

}  // namespace

std::vector<yardimci_sureci> yardimcilari_bul(int tarayici) {
  std::map<int, std::vector<std::pair<int, unsigned long long>>> cocuklari;
  std::error_code ec;
  for (std::filesystem::directory_iterator g("/proc", ec), son; !ec && g != son; g.increment(ec)) {
    const std::string ad = g->path().filename().string();
    if (ad.empty() || ad.find_first_not_of("0123456789") != std::string::npos || ad.size() > 9) continue;
    const int kimlik = std::stoi(ad);
    if (std::optional<durum> d = durumu_oku(kimlik)) cocuklari[d->ebeveyn].emplace_back(kimlik, d->baslangic);
  }
  std::vector<yardimci_sureci> bulunan;
  std::vector<int> kuyruk = {tarayici};
  std::set<int> gorulen = {tarayici};
  while (!kuyruk.empty()) {
    const int ust = kuyruk.back();
    kuyruk.pop_back();
    for (const auto& [kimlik, baslangic] : cocuklari[ust]) {
      if (!gorulen.insert(kimlik).second) continue;
      bulunan.push_back({kimlik, baslangic});
      kuyruk.push_back(kimlik);
    }
  }
  return bulunan;
}

void yardimcilari_bekle(const std::vector<yardimci_sureci>& yardimcilar,
                        std::chrono::steady_clock::time_point son) {
  auto kalan_var = [&] {
    for (const auto& y : yardimcilar) {
      if (suruyor(y)) return true;
    }
    return false;
  };
  while (kalan_var()) {
    if (std::chrono::steady_clock::now() >= son) {
      // The start time was checked just now: the id is still that helper's.
      for (const auto& y : yardimcilar) {
        if (suruyor(y)) ::kill(y.kimlik, SIGKILL);
      }
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace tarayici::ic

// Processes on Linux are read from /proc: a process's state, parent and
// start time are fields of /proc/<pid>/stat.
#include "platform/surecler.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

namespace platform {
namespace {

struct durum {
  char hal;  // 'Z' for a zombie
  int ebeveyn;
  unsigned long long baslangic;
};

// A file under /proc/<pid>/; nullopt when it cannot be read whole. The
// process may end and be reaped between the open and the read, which then
// fails with ESRCH: that process has simply gone. Plain descriptors, since
// a stream's buffer throws on such a read; close-on-exec, so that a child
// started meanwhile on another thread inherits none of them.
std::optional<std::string> proc_oku(const std::string& yol) {
  const int fd = ::open(yol.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string icerik;
  char tampon[1024];
  for (;;) {
    const ssize_t n = ::read(fd, tampon, sizeof tampon);
    if (n > 0) {
      icerik.append(tampon, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return icerik;
}

// The fields of /proc/<pid>/stat we need; nullopt when it has gone. The
// command name may hold anything, so the fields are read after its last ')';
// a text cut short before the start time counts as gone too.
std::optional<durum> durumu_oku(int kimlik) {
  const std::optional<std::string> okunan = proc_oku("/proc/" + std::to_string(kimlik) + "/stat");
  if (!okunan) return std::nullopt;
  const std::string& metin = *okunan;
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
bool suruyor(const surec_kaydi& s) {
  std::optional<durum> d = durumu_oku(s.kimlik);
  return d && d->baslangic == s.baslangic && d->hal != 'Z';
}

}  // namespace

std::vector<surec_kaydi> torunlari_bul(int kok) {
  std::map<int, std::vector<std::pair<int, unsigned long long>>> cocuklari;
  std::error_code ec;
  for (std::filesystem::directory_iterator g("/proc", ec), son; !ec && g != son; g.increment(ec)) {
    const std::string ad = g->path().filename().string();
    if (ad.empty() || ad.find_first_not_of("0123456789") != std::string::npos || ad.size() > 9) continue;
    const int kimlik = std::stoi(ad);
    if (std::optional<durum> d = durumu_oku(kimlik)) cocuklari[d->ebeveyn].emplace_back(kimlik, d->baslangic);
  }
  std::vector<surec_kaydi> bulunan;
  std::vector<int> kuyruk = {kok};
  std::set<int> gorulen = {kok};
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

void bitmelerini_bekle(const std::vector<surec_kaydi>& surecler, std::chrono::steady_clock::time_point son) {
  auto kalan_var = [&] {
    for (const auto& s : surecler) {
      if (suruyor(s)) return true;
    }
    return false;
  };
  while (kalan_var()) {
    if (std::chrono::steady_clock::now() >= son) {
      // The start time was checked just now: the id is still that process's.
      for (const auto& s : surecler) {
        if (suruyor(s)) ::kill(s.kimlik, SIGKILL);
      }
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool surec_calisiyor_mu(int kimlik) {
  if (kimlik <= 0) return false;
  // A process whose parent was killed with it stays a zombie until the
  // system reaps it: that is no process that runs.
  if (std::optional<durum> d = durumu_oku(kimlik)) return d->hal != 'Z';
  return ::kill(kimlik, 0) == 0 || errno == EPERM;
}

std::string bilgisayar_adi() {
  char ad[HOST_NAME_MAX + 1] = {};
  if (::gethostname(ad, sizeof ad - 1) != 0) return {};
  return ad;
}

bool kullanicinin_mi(const std::filesystem::path& yol) {
  struct stat bilgi {};
  return ::lstat(yol.c_str(), &bilgi) == 0 && bilgi.st_uid == ::geteuid();
}

}  // namespace platform

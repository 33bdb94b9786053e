/*
 * Finds the processes descended from the test through /proc and reports what they leave behind. A
 * background thread looks again and again, adding each descendant and its browser directories to
 * sets guarded by kilit_. Asking for the leftovers first stops that thread, then compares the sets
 * with what still runs or exists. Because it samples, a process that lives only between two looks
 * can go unrecorded.
 */
#include "test_destek/surec_gozcusu.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <system_error>

namespace test_destek {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds BAKIS_ARALIGI{25};
constexpr milliseconds KALINTI_ARALIGI{50};

struct surec {
  pid_t kimlik;
  pid_t ebeveyn;
  char durum;  // 'Z' for a zombie
};

// "pid (comm) state ppid ...": the command name may hold anything, so the
// fields are read after its last ')'.
bool stat_oku(pid_t kimlik, surec& s) {
  const std::string metin = proc_oku("/proc/" + std::to_string(kimlik) + "/stat");
  size_t kapanis = metin.rfind(')');
  // A process that has gone gives an empty text and so ends here.
  if (kapanis == std::string::npos) return false;
  std::istringstream geri(metin.substr(kapanis + 1));
  s.kimlik = kimlik;
  return static_cast<bool>(geri >> s.durum >> s.ebeveyn);
}

std::vector<surec> tum_surecler() {
  std::vector<surec> sonuc;
  std::error_code ec;
  // Processes come and go while the directory is read; errors just end it.
  for (fs::directory_iterator g("/proc", ec), son; !ec && g != son; g.increment(ec)) {
    const std::string ad = g->path().filename().string();
    if (ad.empty() || ad.find_first_not_of("0123456789") != std::string::npos) continue;
    surec s{};
    if (stat_oku(std::stoi(ad), s)) sonuc.push_back(s);
  }
  return sonuc;
}

// The live processes that descend from `kok`.
std::vector<pid_t> torunlar(pid_t kok) {
  // One snapshot serves the whole walk. With 20 a child of kok 10, and 30 a child of 20, the queue
  // goes 10, 20, 30 and the result is 20, 30.
  const std::vector<surec> hepsi = tum_surecler();
  std::vector<pid_t> sonuc;
  std::set<pid_t> kuyruk = {kok};
  while (!kuyruk.empty()) {
    pid_t ust = *kuyruk.begin();
    kuyruk.erase(kuyruk.begin());
    for (const surec& s : hepsi) {
      if (s.ebeveyn == ust && s.durum != 'Z') {
        sonuc.push_back(s.kimlik);
        kuyruk.insert(s.kimlik);
      }
    }
  }
  return sonuc;
}

fs::path profil_klasoru(pid_t kimlik) {
  // The kernel separates the arguments in cmdline with NUL bytes, hence the delimiter below.
  // "--user-data-dir=/tmp/p" gives "/tmp/p"; a process without the switch gives an empty path.
  std::istringstream dosya(proc_oku("/proc/" + std::to_string(kimlik) + "/cmdline"));
  const std::string ON_EK = "--user-data-dir=";
  for (std::string arguman; std::getline(dosya, arguman, '\0');) {
    if (arguman.starts_with(ON_EK)) return arguman.substr(ON_EK.size());
  }
  return {};
}

// Chromium keeps its single-instance socket in a directory of its own in
// the temporary directory and links it from the profile; empty while there
// is no such link, or when it leads anywhere else.
fs::path tekillik_klasoru(const fs::path& profil) {
  std::error_code ec;
  fs::path soket = fs::read_symlink(profil / "SingletonSocket", ec);
  if (ec || !soket.is_absolute()) return {};
  fs::path klasor = soket.parent_path();
  // equivalent compares the directories themselves, not their spelling, so a temporary directory
  // reached through a symbolic link still matches.
  if (!fs::equivalent(klasor.parent_path(), fs::temp_directory_path(ec), ec) || ec) return {};
  return klasor;
}

}  // namespace

// Reads to the end instead of asking for a size, since files in /proc report a size of 0. A file
// that cannot be opened gives an empty string.
std::string proc_oku(const std::string& yol) {
  std::string icerik;
  const int fd = ::open(yol.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return icerik;
  char tampon[4096];
  ssize_t n;
  while ((n = ::read(fd, tampon, sizeof tampon)) > 0) icerik.append(tampon, static_cast<size_t>(n));
  ::close(fd);
  return icerik;
}

// Zombies are included, unlike in torunlar(): a child nobody waited for is a leftover too.
std::vector<pid_t> cocuklar() {
  std::vector<pid_t> sonuc;
  for (const surec& s : tum_surecler()) {
    if (s.ebeveyn == ::getpid()) sonuc.push_back(s.kimlik);
  }
  return sonuc;
}

bool canli_mi(pid_t kimlik) {
  surec s{};
  return stat_oku(kimlik, s) && s.durum != 'Z';
}

// The thread may run izle() at once, so the members it uses must be declared before is_.
surec_gozcusu::surec_gozcusu() : is_([this] { izle(); }) {}

surec_gozcusu::~surec_gozcusu() { durdur(); }

void surec_gozcusu::izle() {
  std::unique_lock<std::mutex> k(kilit_);
  while (!bitti_) {
    for (pid_t p : torunlar(::getpid())) {
      // Once its parent dies a process gets another one and may drop out of the walk, so it is
      // remembered from the first sighting.
      gorulenler_.insert(p);
      fs::path profil = profil_klasoru(p);
      if (profil.empty()) continue;
      klasorler_.insert(profil);
      fs::path tekillik = tekillik_klasoru(profil);
      if (!tekillik.empty()) klasorler_.insert(tekillik);
    }
    // kilit_ is released only during this wait, which is when durdur() can set bitti_. An early
    // wake merely brings the next look forward.
    uyandir_.wait_for(k, BAKIS_ARALIGI);
  }
}

void surec_gozcusu::durdur() {
  {
    // Setting the flag under the lock keeps the notification from falling between the watcher's
    // check and its wait.
    std::lock_guard<std::mutex> k(kilit_);
    bitti_ = true;
  }
  uyandir_.notify_all();
  // The joinable check lets the destructor call this again after kalintilar().
  if (is_.joinable()) is_.join();
}

std::vector<std::string> surec_gozcusu::kalintilar() {
  // With the thread joined, the sets no longer change and are read below without the lock.
  durdur();
  std::vector<std::string> sonuc;
  // Direct children are reported at once, with no grace period, because the test should already
  // have waited for them; one still running can be listed again below.
  for (pid_t p : cocuklar()) {
    sonuc.push_back("çocuk süreç " + std::to_string(p) +
                    (canli_mi(p) ? " hâlâ çalışıyor" : " zombi olarak kaldı"));
  }
  std::set<pid_t> kalanlar = gorulenler_;
  // Other processes get up to KALINTI_SURESI to finish, and the loop ends early once none is left.
  for (auto son = std::chrono::steady_clock::now() + KALINTI_SURESI;;) {
    std::erase_if(kalanlar, [](pid_t p) { return !canli_mi(p); });
    if (kalanlar.empty() || std::chrono::steady_clock::now() >= son) break;
    std::this_thread::sleep_for(KALINTI_ARALIGI);
  }
  for (pid_t p : kalanlar) {
    sonuc.push_back("süreç " + std::to_string(p) + " " + std::to_string(KALINTI_SURESI.count()) +
                    " ms sonra hâlâ çalışıyor");
  }
  // Directories are checked after that wait, so those a process removes while ending are not
  // reported.
  for (const fs::path& k : klasorler_) {
    std::error_code ec;
    if (fs::exists(k, ec)) sonuc.push_back("klasör duruyor: " + k.string());
  }
  return sonuc;
}

}  // namespace test_destek

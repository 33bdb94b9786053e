// Many searches in a row (argument, default 100) on the stand-in site with
// both pauses zero, in a temporary folder of its own. Prints the program's
// own resident memory (Chromium's excluded) before the first search, after
// the first and after the last, the drift between the last two, and what
// was left once the searches were over: Chromium processes, zombies,
// folders. Ends with 1 when a search did not give its 15 records or
// anything was left.
//
//   arama_dayaniklilik [N]

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/konsol.hpp"
#include "scraper/scraper.hpp"
#include "test_destek/deneme_sitesi.hpp"
#include "test_destek/surec_gozcusu.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int VARSAYILAN_TUR = 100;
constexpr size_t ILAN_SAYISI = 15;
// Chromium's helpers end a moment after the browser itself.
constexpr std::chrono::seconds KALINTI_SURESI{5};

// VmRSS of this process, in MB.
double rss_mb() {
  std::istringstream durum(test_destek::proc_oku("/proc/self/status"));
  for (std::string satir; std::getline(durum, satir);) {
    if (satir.rfind("VmRSS:", 0) == 0) return std::stod(satir.substr(6)) / 1024.0;
  }
  return -1;
}

// The end of the pipe that keeps the site's process alive.
int site_borusu = -1;

void site_bitir(pid_t pid) {
  ::close(site_borusu);
  site_borusu = -1;
  ::waitpid(pid, nullptr, 0);
}

// Lines for what is left: our children (a zombie is one nobody reaped) and
// every process whose command line names `klasor` (a browser or helper
// started with a profile there).
std::vector<std::string> kalan_surecler(const fs::path& klasor) {
  std::vector<std::string> kalanlar;
  const std::string ben = std::to_string(::getpid());
  std::error_code ec;
  for (fs::directory_iterator g("/proc", ec), son; !ec && g != son; g.increment(ec)) {
    const std::string pid = g->path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == ben) continue;
    const std::string stat = test_destek::proc_oku("/proc/" + pid + "/stat");
    const size_t kapanis = stat.rfind(')');
    if (kapanis == std::string::npos) continue;
    std::istringstream alanlar(stat.substr(kapanis + 1));
    char durum = 0;
    std::string ebeveyn;
    alanlar >> durum >> ebeveyn;
    if (ebeveyn == ben) {
      kalanlar.push_back("çocuk süreç " + pid + (durum == 'Z' ? " (zombi)" : ""));
    } else if (durum != 'Z' && test_destek::proc_oku("/proc/" + pid + "/cmdline").find(klasor.string()) !=
                                   std::string::npos) {
      kalanlar.push_back("Chromium süreci " + pid);
    }
  }
  return kalanlar;
}

std::vector<std::string> kalan_klasorler(const fs::path& klasor) {
  std::vector<std::string> kalanlar;
  for (const auto& g : fs::directory_iterator(klasor))
    kalanlar.push_back("klasör " + g.path().filename().string());
  return kalanlar;
}

// Forks a process that serves the stand-in site until our end of its pipe
// closes; gives its id and the site's port, or -1.
pid_t site_baslat(int& port) {
  int kapi[2], bildirim[2];
  if (::pipe(kapi) != 0 || ::pipe(bildirim) != 0) return -1;
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::close(kapi[1]);
    ::close(bildirim[0]);
    try {
      test_destek::deneme_sitesi site;
      int p = site.port();
      if (::write(bildirim[1], &p, sizeof p) != sizeof p) ::_exit(1);
      char c;
      while (::read(kapi[0], &c, 1) > 0) {
      }
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  ::close(kapi[0]);
  ::close(bildirim[1]);
  site_borusu = kapi[1];
  ::fcntl(site_borusu, F_SETFD, FD_CLOEXEC);
  const bool okundu = ::read(bildirim[0], &port, sizeof port) == sizeof port;
  ::close(bildirim[0]);
  if (!okundu) {
    site_bitir(pid);
    return -1;
  }
  return pid;
}

// One search with its own lines sent to /dev/null; whether all records came.
bool bir_arama(const scraper::tarama_ayarlari& ayarlar) {
  int eski = ::dup(STDOUT_FILENO);
  int bos = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(bos, STDOUT_FILENO);
  ::close(bos);
  const size_t kayit = scraper::google_maps_bot("fırın", "onbes", ayarlar).size();
  ::dup2(eski, STDOUT_FILENO);
  ::close(eski);
  return kayit == ILAN_SAYISI;
}

void satir(const char* bicim, double a, double b = 0) {
  char tampon[160];
  std::snprintf(tampon, sizeof tampon, bicim, a, b);
  platform::satir_yaz(tampon);
}

}  // namespace

int main(int argc, char** argv) {
  const int tur = argc > 1 ? std::atoi(argv[1]) : VARSAYILAN_TUR;
  if (tur < 1) {
    platform::hata_satiri_yaz("kullanım: arama_dayaniklilik [N]  (N >= 1)");
    return 2;
  }
  // A temporary folder of our own, so that whatever is left in it is ours.
  std::string sablon = (fs::temp_directory_path() / "arama_dayaniklilik-XXXXXX").string();
  if (::mkdtemp(sablon.data()) == nullptr) {
    platform::hata_satiri_yaz("geçici klasör oluşturulamadı");
    return 1;
  }
  const fs::path klasor = sablon;
  ::setenv("TMPDIR", klasor.c_str(), 1);

  // The stand-in site runs in a child process: its server threads' memory
  // is none of the finder's.
  int port = -1;
  pid_t site_sureci = site_baslat(port);
  if (site_sureci < 0) {
    platform::hata_satiri_yaz("deneme sitesi başlatılamadı");
    return 1;
  }

  int basarisiz = 0;
  double ilk = 0, son = 0, once = 0;
  std::chrono::steady_clock::duration sure{};
  {
    scraper::tarama_ayarlari ayarlar;
    ayarlar.site_adresi = "http://127.0.0.1:" + std::to_string(port);
    ayarlar.ilk_bekleme = std::chrono::milliseconds(0);
    ayarlar.tiklama_beklemesi = std::chrono::milliseconds(0);
    once = rss_mb();
    const auto basla = std::chrono::steady_clock::now();
    for (int i = 0; i < tur; ++i) {
      if (!bir_arama(ayarlar)) ++basarisiz;
      if (i == 0) ilk = rss_mb();
    }
    sure = std::chrono::steady_clock::now() - basla;
    son = rss_mb();
  }
  site_bitir(site_sureci);

  std::vector<std::string> kalanlar;
  for (auto bitis = std::chrono::steady_clock::now() + KALINTI_SURESI;;) {
    kalanlar = kalan_surecler(klasor);
    if (kalanlar.empty() || std::chrono::steady_clock::now() >= bitis) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (const std::string& k : kalan_klasorler(klasor)) kalanlar.push_back(k);

  char baslik[160];
  std::snprintf(baslik, sizeof baslik,
                "%d arama art arda (15 ilan, beklemesiz): %d başarısız, arama başına %.1f ms", tur, basarisiz,
                std::chrono::duration<double, std::milli>(sure).count() / tur);
  platform::satir_yaz(baslik);
  satir("RSS ilk aramadan önce: %.1f MB, ilk aramadan sonra: %.1f MB", once, ilk);
  satir("RSS son aramadan sonra: %.1f MB, ilk aramadan bu yana kayma: %+.1f MB", son, son - ilk);
  platform::satir_yaz("kalan Chromium süreci, zombi ya da klasör: " +
                      (kalanlar.empty() ? std::string("yok") : std::to_string(kalanlar.size())));
  for (const std::string& k : kalanlar) platform::satir_yaz("  " + k);
  // What was left stays for a look.
  if (!kalanlar.empty()) {
    platform::satir_yaz("  (" + klasor.string() + " içinde duruyor)");
    return 1;
  }
  std::error_code ec;
  fs::remove_all(klasor, ec);
  return basarisiz == 0 ? 0 : 1;
}

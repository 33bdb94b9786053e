#include "platform/surecler.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;
using saat = std::chrono::steady_clock;

// A child that waits until it is killed; with `torunlu`, a child of its own
// that does the same.
pid_t bekleyen_cocuk(bool torunlu) {
  const pid_t p = ::fork();
  if (p == 0) {
    if (torunlu && ::fork() < 0) ::_exit(1);
    for (;;) ::pause();
  }
  return p;
}

bool iceriyor(const std::vector<surec_kaydi>& surecler, pid_t kimlik) {
  return std::any_of(surecler.begin(), surecler.end(),
                     [&](const surec_kaydi& s) { return s.kimlik == kimlik; });
}

TEST(surecler_test, torunlar_bulunur_sure_bitince_zorla_sonlandirilir) {
  const pid_t cocuk = bekleyen_cocuk(true);
  ASSERT_GT(cocuk, 0);
  std::vector<surec_kaydi> torunlar;
  // The grandchild is there once the child has forked it.
  for (auto son = saat::now() + 5s; torunlar.size() < 2 && saat::now() < son;) {
    torunlar = torunlari_bul(::getpid());
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(torunlar.size(), 2u);
  EXPECT_TRUE(iceriyor(torunlar, cocuk));
  EXPECT_TRUE(surec_calisiyor_mu(cocuk));

  // Neither ends by itself: both are killed when the wait is over.
  const auto basla = saat::now();
  bitmelerini_bekle(torunlar, basla + 100ms);
  EXPECT_GE(saat::now() - basla, 100ms);
  ASSERT_EQ(::waitpid(cocuk, nullptr, 0), cocuk);
  EXPECT_FALSE(surec_calisiyor_mu(cocuk));
  // The grandchild, whom the system reaps, has ended too.
  const pid_t torun = torunlar[0].kimlik == cocuk ? torunlar[1].kimlik : torunlar[0].kimlik;
  for (auto son = saat::now() + 5s; surec_calisiyor_mu(torun) && saat::now() < son;) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_FALSE(surec_calisiyor_mu(torun));
}

// A shell running `betik` with `arguman` after it on its command line, in a
// process group of its own, so that killing the group leaves nothing.
pid_t argumanli_cocuk(const char* betik, const std::string& arguman) {
  const pid_t p = ::fork();
  if (p == 0) {
    ::setpgid(0, 0);
    ::execl("/bin/sh", "sh", "-c", betik, "sh", arguman.c_str(), nullptr);
    ::_exit(127);
  }
  return p;
}

TEST(surecler_test, argumanla_calisanlar_tam_eslesenlerdir_bitenler_sayilmaz) {
  const std::string arguman = "--user-data-dir=/yok/surecler_test-" + std::to_string(::getpid());
  const pid_t tam = argumanli_cocuk("sleep 30", arguman);
  const pid_t uzun = argumanli_cocuk("sleep 30", arguman + "x");
  const pid_t kisa = argumanli_cocuk("sleep 30", arguman.substr(0, arguman.size() - 1));
  const pid_t biten = argumanli_cocuk("exit 0", arguman);
  // The title a process wrote over its arguments: one, its words parted by
  // spaces.
  const pid_t baslikli = argumanli_cocuk("sleep 30", "--type=renderer " + arguman + " --lang=tr");
  ASSERT_GT(tam, 0);
  ASSERT_GT(uzun, 0);
  ASSERT_GT(kisa, 0);
  ASSERT_GT(biten, 0);
  ASSERT_GT(baslikli, 0);
  // The one that ends by itself stays a zombie, not reaped, while we look.
  siginfo_t bilgi{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(biten), &bilgi, WEXITED | WNOWAIT), 0);
  // Each child runs with its arguments once it has called exec.
  auto bulundu = [](const std::string& a, pid_t p) { return iceriyor(argumanla_calisanlar(a), p); };
  for (auto son = saat::now() + 5s; saat::now() < son; std::this_thread::sleep_for(5ms)) {
    if (bulundu(arguman, tam) && bulundu(arguman, baslikli) && bulundu(arguman + "x", uzun) &&
        bulundu(arguman.substr(0, arguman.size() - 1), kisa))
      break;
  }
  std::vector<pid_t> bulunan, beklenen = {tam, baslikli};
  for (const surec_kaydi& s : argumanla_calisanlar(arguman)) bulunan.push_back(s.kimlik);
  std::sort(bulunan.begin(), bulunan.end());
  std::sort(beklenen.begin(), beklenen.end());
  EXPECT_EQ(bulunan, beklenen);
  EXPECT_TRUE(argumanla_calisanlar(arguman.substr(1)).empty());
  for (pid_t p : {tam, uzun, kisa, baslikli}) ::kill(-p, SIGKILL);
  for (pid_t p : {tam, uzun, kisa, baslikli, biten}) ::waitpid(p, nullptr, 0);
  EXPECT_TRUE(argumanla_calisanlar(arguman).empty());
}

// Processes that end and are reaped while /proc is read: between opening a
// process's file and reading it, it may be gone. Such a process is simply no
// longer there; nothing throws.
TEST(surecler_test, okunurken_biten_surecler_yok_sayilir) {
  std::atomic<bool> dur{false};
  std::atomic<pid_t> son_cocuk{0};
  std::atomic<long> dogan{0};
  std::thread dogurgan([&] {
    while (!dur) {
      const pid_t p = ::fork();
      if (p == 0) ::_exit(0);
      if (p < 0) continue;
      son_cocuk = p;
      ++dogan;
      ::waitpid(p, nullptr, 0);
    }
  });
  long tur = 0;
  std::string hata;
  for (auto son = saat::now() + 3s; saat::now() < son && hata.empty(); ++tur) {
    try {
      const std::vector<surec_kaydi> torunlar = torunlari_bul(::getpid());
      surec_calisiyor_mu(son_cocuk);
      bitmelerini_bekle(torunlar, saat::now() + 20ms);
    } catch (const std::exception& e) {
      hata = e.what();
    }
  }
  dur = true;
  dogurgan.join();
  ASSERT_EQ(hata, "") << "tur " << tur;
  EXPECT_GT(dogan, tur) << "the children should come and go many times while /proc is read";
}

}  // namespace
}  // namespace platform

#include "platform/surecler.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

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

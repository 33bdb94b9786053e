#pragma once
// Test-only: whether a browser that a test started outlived it. Linux only,
// since it reads /proc.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace test_destek {

// A file under /proc; empty when its process has gone meanwhile. Plain
// descriptors, which do not throw (a stream's buffer does when the process
// is reaped between the open and the read), and close-on-exec, so that a
// child started meanwhile inherits none of them.
std::string proc_oku(const std::string& yol);

// The processes whose parent is this process right now, zombies included: a
// zombie is a child that nobody has reaped.
std::vector<pid_t> cocuklar();

// Whether the process runs: it exists and is no zombie.
bool canli_mi(pid_t kimlik);

// From its creation until kalintilar(), looks every 25 ms on a thread of its
// own at the processes that descend from this one, and notes each one with
// the profile directory it was given (--user-data-dir) and the directory
// holding Chromium's single-instance socket, which the profile links to.
// Made before a test starts anything, it sees every process of the test
// that lives longer than a look.
class surec_gozcusu {
 public:
  surec_gozcusu();
  ~surec_gozcusu();
  surec_gozcusu(const surec_gozcusu&) = delete;
  surec_gozcusu& operator=(const surec_gozcusu&) = delete;

  // Stops watching and tells, a line each, what outlived the test: a child
  // of this process (not even a zombie may stay: it should have been
  // reaped), a process seen that still runs after KALINTI_SURESI (a
  // browser's helpers end by themselves a moment after it), and a
  // directory noted that still exists. Empty when nothing did. To be
  // called once whatever the test started should have ended.
  std::vector<std::string> kalintilar();

  static constexpr std::chrono::milliseconds KALINTI_SURESI{5000};

 private:
  void izle();
  void durdur();

  std::mutex kilit_;
  std::condition_variable uyandir_;
  bool bitti_ = false;
  std::set<pid_t> gorulenler_;
  std::set<std::filesystem::path> klasorler_;
  std::thread is_;
};

}  // namespace test_destek

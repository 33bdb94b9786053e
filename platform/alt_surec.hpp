#pragma once
// A child program that we own and talk to over two pipes of its own: it
// reads what we write on its descriptor 3 and writes what we read on its
// descriptor 4 (the layout that Chromium's --remote-debugging-pipe expects).
//
// The child inherits nothing else of ours: its standard streams are the null
// device, and no other descriptor of this process (an accepted socket, a
// file) reaches it. It is started from exactly the given executable, with no
// search along PATH and no shell. It is killed when the thread that started
// it ends, so it cannot outlive a program that ends at once.
//
// Every wait is bounded by a deadline. A child that has stopped reading or
// writing shows as `kapandi`, never as a signal that ends our program.
//
// (Numbered descriptors are the POSIX way of handing the pipes over; a
// system without them hands them over as Chromium expects there.)

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using zaman_noktasi = std::chrono::steady_clock::time_point;

// What a read or a write on the child's pipes came to.
enum class boru_durumu {
  tamam,        // data moved
  zaman_asimi,  // the deadline passed first
  kapandi,      // the child closed its end of the pipe or has ended
};

class alt_surec {
 public:
  // Starts `yurutulebilir` with `argumanlar` after argv[0] (which is the
  // executable's path). Returns once the executable runs in the child.
  // `gecici_klasor`, when not empty, is the child's temporary folder
  // (TMPDIR) instead of the inherited one. Throws platform::hata naming the
  // file and the reason when it cannot be started (missing, not executable,
  // out of resources).
  alt_surec(const std::filesystem::path& yurutulebilir, const std::vector<std::string>& argumanlar,
            const std::filesystem::path& gecici_klasor = {});

  // Kills a child that is still running and reaps it; never throws.
  ~alt_surec();

  alt_surec(const alt_surec&) = delete;
  alt_surec& operator=(const alt_surec&) = delete;

  // The child's process id, or -1 once it has been reaped.
  int kimlik() const { return kimlik_; }

  // Writes all of `veri` to the child's descriptor 3 before `son`.
  boru_durumu yaz(std::string_view veri, zaman_noktasi son);

  // Waits until `son` for output on the child's descriptor 4 and appends what
  // has come (at least one byte when the answer is `tamam`). A child that has
  // ended is noticed within a tenth of a second even when some other process
  // still holds the pipe open.
  boru_durumu oku(std::string& tampon, zaman_noktasi son);

  // Waits until the child ends or `son` passes, and reaps it when it has
  // ended. Returns whether it has ended.
  bool bitmesini_bekle(zaman_noktasi son);

  // Closes both pipes, asks the child to end, forces it to after `muhlet`,
  // and reaps it. Idempotent.
  void sonlandir(std::chrono::milliseconds muhlet);

 private:
  bool bitti_mi() const;
  void borulari_kapat();

  int kimlik_ = -1;
  int yazma_ucu_ = -1;  // our end of the child's descriptor 3
  int okuma_ucu_ = -1;  // our end of the child's descriptor 4
};

// Creates a new, empty directory under the system's temporary directory that
// only this user can enter, its name beginning with `onek`. Throws
// platform::hata when it cannot.
std::filesystem::path gecici_klasor_olustur(const std::string& onek);

// Whether this process runs as the all-powerful user (root), under which
// Chromium's sandbox refuses to start.
bool yonetici_mi();

}  // namespace platform

#pragma once
// A child program that we own and talk to over two pipes of its own: it
// reads what we write on its descriptor 3 and writes what we read on its
// descriptor 4 (the layout that Chromium's --remote-debugging-pipe expects;
// on Windows the two pipes reach the child's C runtime as descriptors 3 and
// 4, as Chromium reads them there).
//
// The child inherits nothing else of ours: its standard streams are the null
// device (its standard error a file of our choosing, when one is given), and
// no other descriptor or handle of this process (an accepted
// socket, a file) reaches it. It is started from exactly the given
// executable, with no search along PATH and no shell. It cannot outlive a
// program that ends at once: on Linux it is ended with the thread that
// started it, on Windows with the process (and so are its own children).
//
// Every wait is bounded by a deadline. A child that has stopped reading or
// writing shows as `kapandi`, never as a signal or error that ends our
// program.

#include <chrono>
#include <filesystem>
#include <memory>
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
  // `gecici_klasor`, when not empty, is the child's temporary folder (TMPDIR
  // on Linux; TEMP and TMP on Windows) instead of the inherited one.
  // `hata_dosyasi`, when not empty, is made anew (readable by this user
  // only) and takes the child's standard error, so that what the child
  // said before it died can be read back. Throws platform::hata naming the
  // file and the reason when it cannot be started (missing, not executable,
  // out of resources, an error file that cannot be made).
  alt_surec(const std::filesystem::path& yurutulebilir, const std::vector<std::string>& argumanlar,
            const std::filesystem::path& gecici_klasor = {}, const std::filesystem::path& hata_dosyasi = {});

  // Ends a child that is still running and reaps it; never throws.
  ~alt_surec();

  alt_surec(const alt_surec&) = delete;
  alt_surec& operator=(const alt_surec&) = delete;

  // The child's process id, or -1 once it has been reaped.
  int kimlik() const;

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

  // Closes both pipes, asks the child to end, ends it by force after
  // `muhlet`, and reaps it. Idempotent.
  void sonlandir(std::chrono::milliseconds muhlet);

 private:
  struct ic;
  std::unique_ptr<ic> ic_;
};

}  // namespace platform

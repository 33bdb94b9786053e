#pragma once
// The search gate: how many searches run at once, and who waits for a place in which order.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace app::ic {

// The places for searches: at most `yer` run, at most `bekleyen_siniri`
// wait, each for a bounded time. A search that waits holds its worker
// (cpp-httplib answers on the thread that read the request), hence the
// bound on how many may wait. Places go in the order the searches came: a
// newcomer runs at once only when a place is free and nobody waits.
class arama_kapisi {
 public:
  // Told, with the gate's lock held, how many run and how many wait after
  // every change; it must not call the gate.
  using bildirim = std::function<void(std::size_t calisan, std::size_t bekleyen)>;

  arama_kapisi(std::size_t yer, std::size_t bekleyen_siniri, bildirim haber = {});

  enum class sonuc {
    girdi,       // a place was had; cik() gives it back
    dolu,        // as many wait as may: refused at once
    sure_doldu,  // no place came within the time
    vazgecildi,  // `vazgecildi_mi` said so while waiting
  };

  // Takes a place: at once, or after those that came before, within
  // `sure`. While waiting, `vazgecildi_mi` (when given) is asked every
  // `aralik`, outside the lock; once it says true the place in line is given
  // up at once.
  sonuc gir(std::chrono::milliseconds sure, const std::function<bool()>& vazgecildi_mi = {},
            std::chrono::milliseconds aralik = std::chrono::milliseconds(100));

  // Gives back a place that gir() gave.
  void cik();

 private:
  void bildir() const;
  void siradan_cik(std::uint64_t bilet);

  const std::size_t yer_;
  const std::size_t bekleyen_siniri_;
  const bildirim haber_;
  std::mutex kilit_;
  std::condition_variable degisti_;
  std::size_t calisan_ = 0;
  std::deque<std::uint64_t> sira_;  // the waiting searches' tickets, first come first
  std::uint64_t sonraki_bilet_ = 0;
};

}  // namespace app::ic

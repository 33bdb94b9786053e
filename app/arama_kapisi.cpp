// The search gate: places given first come, first served, and given up by a search that nobody waits for.

#include "app/arama_kapisi.hpp"

#include <algorithm>
#include <utility>

namespace app::ic {

arama_kapisi::arama_kapisi(std::size_t yer, std::size_t bekleyen_siniri, bildirim haber)
    : yer_(yer), bekleyen_siniri_(bekleyen_siniri), haber_(std::move(haber)) {}

void arama_kapisi::bildir() const {
  if (haber_) haber_(calisan_, sira_.size());
}

void arama_kapisi::siradan_cik(std::uint64_t bilet) {
  sira_.erase(std::find(sira_.begin(), sira_.end(), bilet));
  // The one now first may have a free place it could not take before.
  degisti_.notify_all();
  bildir();
}

arama_kapisi::sonuc arama_kapisi::gir(std::chrono::milliseconds sure,
                                      const std::function<bool()>& vazgecildi_mi,
                                      std::chrono::milliseconds aralik) {
  using saat = std::chrono::steady_clock;
  const saat::time_point son = saat::now() + sure;
  std::unique_lock<std::mutex> k(kilit_);
  if (sira_.empty() && calisan_ < yer_) {
    ++calisan_;
    bildir();
    return sonuc::girdi;
  }
  if (sira_.size() >= bekleyen_siniri_) return sonuc::dolu;
  const std::uint64_t bilet = sonraki_bilet_++;
  sira_.push_back(bilet);
  bildir();
  const auto sirasi_geldi = [&] { return sira_.front() == bilet && calisan_ < yer_; };
  for (;;) {
    if (sirasi_geldi()) {
      sira_.pop_front();
      ++calisan_;
      degisti_.notify_all();  // a second free place belongs to the next in line
      bildir();
      return sonuc::girdi;
    }
    const saat::time_point simdi = saat::now();
    if (simdi >= son) {
      siradan_cik(bilet);
      return sonuc::sure_doldu;
    }
    if (vazgecildi_mi) {
      // Asked without the lock: it may read the system's tables.
      k.unlock();
      const bool vazgecti = vazgecildi_mi();
      k.lock();
      if (vazgecti) {
        siradan_cik(bilet);
        return sonuc::vazgecildi;
      }
      degisti_.wait_until(k, std::min(son, saat::now() + aralik), sirasi_geldi);
    } else {
      degisti_.wait_until(k, son, sirasi_geldi);
    }
  }
}

void arama_kapisi::cik() {
  std::lock_guard<std::mutex> k(kilit_);
  --calisan_;
  degisti_.notify_all();
  bildir();
}

}  // namespace app::ic

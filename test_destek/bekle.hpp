#pragma once
// Test-only: waiting for something that another thread, process or browser
// brings about, with a bound, since a fault must fail a test, not hang it.

#include <chrono>
#include <thread>

namespace test_destek {

// Looks at `kosul` every `aralik` until it holds or `sure` has passed;
// whether it held.
template <typename F>
bool bekle(F kosul, std::chrono::milliseconds sure,
           std::chrono::milliseconds aralik = std::chrono::milliseconds(25)) {
  const auto son = std::chrono::steady_clock::now() + sure;
  while (!kosul()) {
    if (std::chrono::steady_clock::now() >= son) return false;
    std::this_thread::sleep_for(aralik);
  }
  return true;
}

}  // namespace test_destek

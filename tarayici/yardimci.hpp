#pragma once
// Internal to the driver: Chromium's helper processes (renderers, the GPU
// and network services and the like). They end by themselves a moment after
// the browser process, and one that still runs may write into the profile
// once it has been removed, making it anew; so the profile is removed only
// after they have gone.

#include <chrono>
#include <vector>

namespace tarayici::ic {

// One process, told apart from a later one that gets the same id.
struct yardimci_sureci {
  int kimlik;
  unsigned long long baslangic;  // when it started, in the system's terms
};

// The processes that descend from the browser process `tarayici` right now.
// Empty where the system ends them with the browser anyway.
std::vector<yardimci_sureci> yardimcilari_bul(int tarayici);

// Waits until each of them has ended, until `son`; ends by force whichever
// still runs then. Never throws.
void yardimcilari_bekle(const std::vector<yardimci_sureci>& yardimcilar,
                        std::chrono::steady_clock::time_point son);

}  // namespace tarayici::ic

#pragma once
// For the connection's tests and fuzz target: a byte pipe that plays a
// script instead of a Chromium.

#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarayici/baglanti.hpp"

namespace tarayici::ic {

// One message as it travels: JSON ended by NUL.
inline std::string cerceve(const json& j) { return j.dump() + '\0'; }

class sahte_boru : public bayt_borusu {
 public:
  // What each read gives, in turn; when none is left, a read says the pipe
  // has closed when `kapali`, and otherwise that the deadline passed (at
  // once: nothing more would come).
  std::deque<std::string> gelecek;
  bool kapali = false;
  // A write says the pipe has closed when `yazma_kapali`.
  bool yazma_kapali = false;
  // Every message written, parsed (null when a message is no JSON).
  std::vector<json> giden;

  platform::boru_durumu yaz(std::string_view veri, saat::time_point) override {
    if (yazma_kapali) return platform::boru_durumu::kapandi;
    yazilan_.append(veri);
    for (size_t nul; (nul = yazilan_.find('\0')) != std::string::npos; yazilan_.erase(0, nul + 1)) {
      giden.push_back(json::parse(yazilan_.substr(0, nul), nullptr, false));
    }
    return platform::boru_durumu::tamam;
  }

  platform::boru_durumu oku(std::string& tampon, saat::time_point) override {
    while (!gelecek.empty() && gelecek.front().empty()) gelecek.pop_front();
    if (gelecek.empty()) return kapali ? platform::boru_durumu::kapandi : platform::boru_durumu::zaman_asimi;
    tampon += gelecek.front();
    gelecek.pop_front();
    return platform::boru_durumu::tamam;
  }

 private:
  std::string yazilan_;
};

}  // namespace tarayici::ic

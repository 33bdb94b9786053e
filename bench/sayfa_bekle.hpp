#pragma once
// The page tools' wait: until an expression of the page is true, through
// document swaps (a reload, a form post), with a bound.

#include <chrono>
#include <stdexcept>
#include <string>

#include "tarayici/tarayici.hpp"
#include "test_destek/bekle.hpp"

namespace bench {

// Waits until `kosul` evaluates to true in `sayfa`, at most `sure`; throws
// when it has not by then.
inline void sayfa_kosulunu_bekle(tarayici::sayfa& sayfa, const std::string& kosul,
                                 std::chrono::seconds sure) {
  const bool oldu = test_destek::bekle(
      [&] {
        try {
          return sayfa.degerlendir(kosul) == "true";
        } catch (const std::exception&) {
          return false;  // the document is being replaced
        }
      },
      sure);
  if (!oldu) throw std::runtime_error("Sayfa beklenen duruma gelmedi: " + kosul);
}

}  // namespace bench

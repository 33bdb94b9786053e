// The watcher reads Linux's /proc; on Windows the tests that need it (those
// that drive a real browser) are not run, and one that is run by mistake
// fails at once instead of passing without having looked.
#include "test_destek/surec_gozcusu.hpp"

#include <stdexcept>

namespace test_destek {

std::vector<pid_t> cocuklar() { throw std::runtime_error("surec_gozcusu Windows'ta yok"); }
bool canli_mi(pid_t) { throw std::runtime_error("surec_gozcusu Windows'ta yok"); }

surec_gozcusu::surec_gozcusu() { throw std::runtime_error("surec_gozcusu Windows'ta yok"); }
surec_gozcusu::~surec_gozcusu() = default;
std::vector<std::string> surec_gozcusu::kalintilar() { return {"surec_gozcusu Windows'ta yok"}; }

}  // namespace test_destek

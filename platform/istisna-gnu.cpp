// The C++ runtime of GCC (libstdc++ with its ABI support), on Linux and with
// mingw-w64 alike: it names the current exception's type and demangles it.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/istisna.hpp"

namespace platform {

std::string istisna_turu() {
  const std::type_info* tur = abi::__cxa_current_exception_type();
  if (tur == nullptr) return "bilinmeyen";
  int durum = 0;
  std::unique_ptr<char, void (*)(void*)> acik(abi::__cxa_demangle(tur->name(), nullptr, nullptr, &durum),
                                              std::free);
  return durum == 0 && acik ? std::string(acik.get()) : std::string(tur->name());
}

}  // namespace platform

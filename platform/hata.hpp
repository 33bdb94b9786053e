#pragma once
// The failure type of our own code: a Turkish message for the console plus
// the place in the source where it arose, so that the launcher's error screen
// can say where a start-up failure came from.

#include <stdexcept>
#include <string>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace platform {

#if defined(__cpp_lib_source_location)
using kaynak_yeri = std::source_location;
#else
// Where std::source_location is missing (clang 14 with libstdc++ 12 lacks
// the builtin it needs), the same three facts from the builtins that both
// g++ and clang have. The function is then its bare name.
class kaynak_yeri {
 public:
  static constexpr kaynak_yeri current(const char* dosya = __builtin_FILE(),
                                       unsigned satir = __builtin_LINE(),
                                       const char* islev = __builtin_FUNCTION()) noexcept {
    kaynak_yeri yer;
    yer.dosya_ = dosya;
    yer.satir_ = satir;
    yer.islev_ = islev;
    return yer;
  }
  constexpr const char* file_name() const noexcept { return dosya_; }
  constexpr unsigned line() const noexcept { return satir_; }
  constexpr const char* function_name() const noexcept { return islev_; }

 private:
  const char* dosya_ = "";
  unsigned satir_ = 0;
  const char* islev_ = "";
};
#endif

class hata : public std::runtime_error {
 public:
  explicit hata(const std::string& mesaj, kaynak_yeri yer = kaynak_yeri::current())
      : std::runtime_error(mesaj), yer_(yer) {}

  const kaynak_yeri& yer() const noexcept { return yer_; }

 private:
  kaynak_yeri yer_;
};

}  // namespace platform

#pragma once
// The failure type of our own code: a Turkish message for the console plus
// the place in the source where it arose, so that the launcher's error screen
// can say where a start-up failure came from.

#include <source_location>
#include <stdexcept>
#include <string>

namespace platform {

class hata : public std::runtime_error {
 public:
  explicit hata(const std::string& mesaj,
                std::source_location yer = std::source_location::current())
      : std::runtime_error(mesaj), yer_(yer) {}

  const std::source_location& yer() const noexcept { return yer_; }

 private:
  std::source_location yer_;
};

}  // namespace platform

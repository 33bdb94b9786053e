#include "test_destek/gecici_klasor.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace test_destek {

gecici_klasor::gecici_klasor(const std::string& onek) {
  std::string sablon = (std::filesystem::temp_directory_path() / (onek + "XXXXXX")).string();
  if (::mkdtemp(sablon.data()) == nullptr) throw std::runtime_error("mkdtemp: " + sablon);
  yol_ = sablon;
}

gecici_klasor::~gecici_klasor() {
  std::error_code ec;
  std::filesystem::remove_all(yol_, ec);
}

}  // namespace test_destek

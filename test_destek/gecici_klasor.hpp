#pragma once
// Test-only: a directory of the test's own.

#include <filesystem>
#include <string>

namespace test_destek {

// A fresh, empty directory under the temporary directory, named `onek`
// followed by six random characters, removed with everything in it when the
// object goes. Throws std::runtime_error when it cannot be made.
class gecici_klasor {
 public:
  explicit gecici_klasor(const std::string& onek = "dorvek-test-");
  // Never throws: what cannot be removed stays.
  ~gecici_klasor();
  gecici_klasor(const gecici_klasor&) = delete;
  gecici_klasor& operator=(const gecici_klasor&) = delete;

  const std::filesystem::path& yol() const { return yol_; }

 private:
  std::filesystem::path yol_;
};

}  // namespace test_destek

#pragma once
// Test-only: the Chromium that the tests drive.

#include <filesystem>

namespace test_destek {

// The environment variable that names another Chromium for the tests.
inline constexpr const char* TEST_CHROMIUM_DEGISKENI = "DORVEK_TEST_CHROMIUM";

// The executable named by DORVEK_TEST_CHROMIUM when it is set and not
// empty, otherwise the first executable `chromium` in a directory of PATH
// (Debian's package), otherwise the bare name "chromium", on which every
// launch then fails and says so.
std::filesystem::path chromium_yolu();

}  // namespace test_destek

#pragma once
// Test-only: the Chromium that the tests drive.

#include <filesystem>

namespace tarayici {
class surucu;
}

namespace test_destek {

// The environment variable that names another Chromium for the tests.
inline constexpr const char* TEST_CHROMIUM_DEGISKENI = "DORVEK_TEST_CHROMIUM";

// The executable named by DORVEK_TEST_CHROMIUM when it is set and not
// empty, otherwise the first executable `chromium` in a directory of PATH
// (Debian's package), otherwise the bare name "chromium", on which every
// launch then fails and says so.
std::filesystem::path chromium_yolu();

// Launches `s` on chromium_yolu() for a test that drives a page with it, not
// one that tests the launch. A launch that fails is tried once more, after
// its message goes to standard error: in a full run on a loaded machine a
// Chromium now and then crashes at start (its crash reporter's lines follow
// in the message), and a test of the page must not fail for that alone. A
// second failure is the test's.
void chromium_baslat(tarayici::surucu& s);

}  // namespace test_destek

#pragma once
// The HTTPS client of the update checker: libcurl on Linux, WinHTTP on
// Windows.

#include <string>

namespace platform {

// Makes the HTTP client ready for use (libcurl's global init). Called once by
// the launcher on the main thread before any other thread runs. Throws
// platform::hata on failure.
void internet_modulunu_hazirla();

// The client's name and version for the start-up lines, e.g. "libcurl 7.88.1".
std::string internet_modulu_adi();

}  // namespace platform

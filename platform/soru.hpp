#pragma once
// The desktop question of the update checker: GTK 3 on Linux, MessageBoxW on
// Windows. Only the update checker's thread ever touches the toolkit.

#include <string>

namespace platform {

// The toolkit's name and version for the start-up lines, e.g. "GTK 3.24.38".
// Reads the version of the library actually loaded; initialises nothing.
std::string arayuz_motoru_adi();

}  // namespace platform

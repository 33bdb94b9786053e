/*
 * Detects root from the process's user ID.
 */
#include "platform/yetki.hpp"

#include <unistd.h>

namespace platform {

// The effective ID decides, so a setuid-root start counts too.
bool yonetici_mi() { return ::geteuid() == 0; }

}  // namespace platform

// Chromium's sandbox runs for an administrator on Windows too, so nothing
// about our rights changes how it is started.

#include "platform/yetki.hpp"

namespace platform {

bool yonetici_mi() { return false; }

}  // namespace platform

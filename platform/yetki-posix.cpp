#include <unistd.h>

#include "platform/yetki.hpp"

namespace platform {

bool yonetici_mi() { return ::geteuid() == 0; }

}  // namespace platform

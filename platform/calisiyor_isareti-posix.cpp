// Nothing on Linux asks whether DORVEK runs: its package manager replaces
// files that a running program holds without harm.
#include "platform/calisiyor_isareti.hpp"

namespace platform {

void calistigini_bildir() {}

}  // namespace platform

// The mutex is never closed: the system closes it when the process ends,
// however it ends, and so the sign lasts exactly as long as the program.
// Nobody waits on it; only its existence tells.
#include "platform/calisiyor_isareti.hpp"

#include <windows.h>

namespace platform {

void calistigini_bildir() { ::CreateMutexW(nullptr, FALSE, CALISIYOR_ISARETI); }

}  // namespace platform

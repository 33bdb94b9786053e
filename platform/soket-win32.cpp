#include "platform/soket.hpp"

#include <windows.h>
#include <winsock2.h>

#include "platform/windows_hatasi-win32.hpp"

namespace platform {

// On Windows SO_REUSEADDR lets a second program bind a port that is taken
// (and even take its connections), so it is never set; SO_EXCLUSIVEADDRUSE
// makes a second bind fail whatever options the other program uses. The
// listening handle is made non-inheritable, so no program we start can hold
// the port open after we end. (The sockets cpp-httplib accepts are beyond
// this hook and stay inheritable; the programs we start inherit no handle
// but those named for them: Chromium its two pipes, ShellExecuteW none.)
void dinleme_soketini_ayarla(soket_numarasi soket) {
  const auto s = static_cast<SOCKET>(soket);
  BOOL evet = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&evet), sizeof evet);
  ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
}

void soket_hatasini_unut() { ::WSASetLastError(0); }

// Winsock reports through WSAGetLastError, never errno.
std::string soket_hatasi() {
  const int kod = ::WSAGetLastError();
  return kod != 0 ? windows_hatasi(static_cast<DWORD>(kod)) : std::string();
}

}  // namespace platform

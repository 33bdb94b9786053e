#include "platform/soket.hpp"

#include <winsock2.h>
// After winsock2.h, which they need.
#include <iphlpapi.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <vector>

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

// The system's table of IPv4 TCP connections: addresses in network order,
// ports in network order in the low 16 bits. A peer that closed leaves
// ours in CLOSE_WAIT; a reset one is no longer listed.
bool baglanti_suruyor_mu(const std::string& yerel_adres, int yerel_port, const std::string& uzak_adres,
                         int uzak_port) {
  in_addr yerel{}, uzak{};
  if (::inet_pton(AF_INET, yerel_adres.c_str(), &yerel) != 1 ||
      ::inet_pton(AF_INET, uzak_adres.c_str(), &uzak) != 1) {
    return true;
  }
  std::vector<unsigned char> tampon(16384);
  ULONG boyut = static_cast<ULONG>(tampon.size());
  DWORD sonuc = ERROR_INSUFFICIENT_BUFFER;
  for (int deneme = 0; deneme < 4 && sonuc == ERROR_INSUFFICIENT_BUFFER; ++deneme) {
    tampon.resize(boyut);
    sonuc = ::GetTcpTable(reinterpret_cast<PMIB_TCPTABLE>(tampon.data()), &boyut, FALSE);
  }
  if (sonuc != NO_ERROR) return true;
  const auto* tablo = reinterpret_cast<const MIB_TCPTABLE*>(tampon.data());
  for (DWORD i = 0; i < tablo->dwNumEntries; ++i) {
    const MIB_TCPROW& s = tablo->table[i];
    if (s.dwLocalAddr == yerel.s_addr && s.dwRemoteAddr == uzak.s_addr &&
        ::ntohs(static_cast<u_short>(s.dwLocalPort)) == yerel_port &&
        ::ntohs(static_cast<u_short>(s.dwRemotePort)) == uzak_port && s.dwState == MIB_TCP_STATE_ESTAB) {
      return true;
    }
  }
  // Not listed as established: closing, or gone (an earlier connection
  // between the same two ports may still be listed as closing).
  return false;
}

}  // namespace platform

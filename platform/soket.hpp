#pragma once
// The options of the local server's listening socket, and the reason a
// socket call failed.

#include <cstdint>
#include <string>

namespace platform {

// A socket as the system numbers it (a descriptor on Linux, a SOCKET on
// Windows), wide enough for either.
using soket_numarasi = std::intptr_t;

// Made before the socket is bound: a second program must not be able to
// take a port that this one holds (so a taken port is reported, never
// shared), and the socket must not reach programs that we start. Failures
// are ignored: the bind that follows reports what matters.
void dinleme_soketini_ayarla(soket_numarasi soket);

// Forgets the last socket error of this thread, so that soket_hatasi() tells
// only what the next call leaves behind.
void soket_hatasini_unut();

// The last socket error of this thread as text for the error details
// (errno on Linux, WSAGetLastError on Windows); empty when there is none.
std::string soket_hatasi();

// Whether the peer of an accepted TCP connection over IPv4, known by its
// four ends (dotted addresses, ports), still holds it: false once the peer
// has closed it (its end sent, the connection reset or gone). A connection
// whose state cannot be read counts as held, so that nothing is ever given
// up on a guess. Asks the system about that one connection: some ten
// microseconds.
bool baglanti_suruyor_mu(const std::string& yerel_adres, int yerel_port, const std::string& uzak_adres,
                         int uzak_port);

}  // namespace platform

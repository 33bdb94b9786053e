#pragma once
// Internal to the WinHTTP client, for its tests: how a redirect's Location
// is resolved, since the client follows redirects itself.

#include <string>

namespace platform {

// The address that the Location header `konum` leads to from the https
// address `taban`: `konum` itself when it is absolute (whatever its scheme:
// the caller refuses all but https), otherwise resolved relative to the
// scheme ("//host/..."), to the host ("/path") or to the directory of
// `taban`'s path.
std::string yonlendirme_hedefi(const std::string& taban, const std::string& konum);

}  // namespace platform

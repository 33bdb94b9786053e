#pragma once
// The sign by which other programs of this user's session (the installer,
// the uninstaller) can tell that DORVEK runs.

namespace platform {

// The name of the sign on Windows: a named mutex in the session's own
// namespace ("Local\"), which the installer opens to ask whether DORVEK
// runs. scripts/package-windows reads it from here for the installer.
inline constexpr const wchar_t* CALISIYOR_ISARETI = L"Local\\DORVEK-calisiyor";

// Makes this program known as running until it ends: on Windows it opens
// the named mutex CALISIYOR_ISARETI (a second copy opens the same one), on
// other systems it does nothing. Never throws; a sign that cannot be made
// costs the installer's question, never the program's start.
void calistigini_bildir();

}  // namespace platform

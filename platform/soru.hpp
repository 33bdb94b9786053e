#pragma once
// The desktop question of the update checker: GTK 3 on Linux, MessageBoxW on
// Windows. Only the update checker's thread ever touches the toolkit.

#include <string>

namespace platform {

// The toolkit's name and version for the start-up lines, e.g. "GTK 3.24.38".
// Reads the version of the library actually loaded; initialises nothing.
std::string arayuz_motoru_adi();

// Asks `mesaj` (plain text of several lines, never markup) under the title
// `baslik` in a modal question with the question icon and the buttons Yes
// and No, kept above all other windows, and blocks the calling thread until
// it is answered. True only for Yes; closing the question counts as No. The
// question and the hidden window it belongs to are gone from the screen when
// this returns or throws. Throws platform::hata when there is no desktop to
// ask on or the toolkit cannot start; writes nothing to the console either
// way. All calls must come from one and the same thread.
bool evet_hayir_sor(const std::string& baslik, const std::string& mesaj);

}  // namespace platform

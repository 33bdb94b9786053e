#pragma once
// What the error screen says about an exception it caught.

#include <string>

namespace platform {

// The readable type name of the exception being handled (to be called
// inside a catch block), e.g. "platform::hata"; "bilinmeyen" when there is
// none.
std::string istisna_turu();

}  // namespace platform

#pragma once
// Paths as text. Inside the program every text is UTF-8, paths included;
// std::filesystem::path's narrow constructor and string() use the system's
// code page on Windows (so "ö" would turn into "Ã¶"), which is why paths
// cross into and out of text only through these two.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The path as UTF-8 text.
inline std::string yol_metni(const std::filesystem::path& yol) {
  std::u8string u8 = yol.u8string();
  return std::string(u8.begin(), u8.end());
}

// The path that the UTF-8 text `metin` names.
inline std::filesystem::path metinden_yol(std::string_view metin) {
  return std::filesystem::path(std::u8string(metin.begin(), metin.end()));
}

}  // namespace platform

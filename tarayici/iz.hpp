#pragma once
// Internal to the driver: the trace of one driver's DevTools messages, for
// when a site changes and someone must see what was sent and what came
// back. Each message is one line: the time (UTC, and seconds since the
// trace began), the trace's number, ">" for ours or "<" for Chromium's, and
// the message's JSON text, the page's texts in it as they are (in their own
// letters, where Chromium sends escapes). Several drivers may write to the same file at once; their
// lines never mix within a line, and the number tells whose each is.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tarayici::ic {

// A message longer than this is written up to here (whole characters),
// then the count of the bytes left out.
inline constexpr std::size_t IZ_ILETI_SINIRI = 64 * 1024;

// The file grows no further than this: the trace then says it stops there.
inline constexpr std::uintmax_t IZ_DOSYA_SINIRI = 256ull * 1024 * 1024;

class iz {
 public:
  // Appends to `dosya` (made when missing), beginning with a line that says
  // `baslik`, and lets it grow to `sinir` bytes. A file that cannot be
  // opened gives a trace that writes nothing: a trace is no reason for a
  // search to fail.
  iz(const std::filesystem::path& dosya, const std::string& baslik, std::uintmax_t sinir = IZ_DOSYA_SINIRI);
  iz(const iz&) = delete;
  iz& operator=(const iz&) = delete;

  // Whether the file could be opened.
  bool acik() const { return dosya_.is_open(); }

  void gonderildi(std::string_view ileti) { yaz('>', ileti); }
  void alindi(std::string_view ileti) { yaz('<', ileti); }
  // A line of the driver's own (a launch, a close), not a message.
  void not_dus(std::string_view metin) { yaz('#', metin); }

 private:
  void yaz(char yon, std::string_view metin);

  std::ofstream dosya_;
  std::filesystem::path yol_;
  std::uintmax_t sinir_;
  unsigned long numara_;
  std::chrono::steady_clock::time_point baslangic_;
  bool doldu_ = false;
};

// `metin` cut to at most `en_cok` bytes at a character's start, with the
// count of the bytes left out after it; a shorter one as it is.
std::string iz_icin_kisalt(std::string_view metin, std::size_t en_cok);

}  // namespace tarayici::ic

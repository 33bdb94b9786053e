#include "tarayici/iz.hpp"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <system_error>

namespace tarayici::ic {
namespace {

// Every trace of the process writes under this one lock: two searches
// traced to the same file write whole lines, one after the other. It lives
// as long as the program, since a trace may end while the program ends.
std::mutex& yazma_kilidi() {
  static std::mutex kilit;
  return kilit;
}

// The traces of one run, numbered from 1 in the order they began.
std::atomic<unsigned long> son_numara{0};

// "2026-12-19T05:01:02.345Z": the same on every system, with no time zone
// and no C library call that differs between them.
std::string utc_zamani(std::chrono::system_clock::time_point an) {
  using namespace std::chrono;
  const auto gun = floor<days>(an);
  const year_month_day tarih{gun};
  const hh_mm_ss<milliseconds> saat{duration_cast<milliseconds>(an - gun)};
  char metin[32];
  std::snprintf(metin, sizeof metin, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(tarih.year()),
                static_cast<unsigned>(tarih.month()), static_cast<unsigned>(tarih.day()),
                static_cast<int>(saat.hours().count()), static_cast<int>(saat.minutes().count()),
                static_cast<int>(saat.seconds().count()), static_cast<int>(saat.subseconds().count()));
  return metin;
}

bool devam_bayti_mi(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string iz_icin_kisalt(std::string_view metin, std::size_t en_cok) {
  if (metin.size() <= en_cok) return std::string(metin);
  size_t kesim = en_cok;
  while (kesim > 0 && devam_bayti_mi(metin[kesim])) --kesim;
  return std::string(metin.substr(0, kesim)) + " …(" + std::to_string(metin.size() - kesim) +
         " bayt kısaltıldı)";
}

iz::iz(const std::filesystem::path& dosya, const std::string& baslik, std::uintmax_t sinir)
    : dosya_(dosya, std::ios::binary | std::ios::app),
      yol_(dosya),
      sinir_(sinir),
      numara_(++son_numara),
      baslangic_(std::chrono::steady_clock::now()) {
  not_dus(baslik);
}

void iz::yaz(char yon, std::string_view metin) {
  if (!dosya_.is_open() || doldu_) return;
  const double gecen = std::chrono::duration<double>(std::chrono::steady_clock::now() - baslangic_).count();
  char on[64];
  std::snprintf(on, sizeof on, " +%.3fs #%lu %c ", gecen, numara_, yon);
  std::string satir =
      utc_zamani(std::chrono::system_clock::now()) + on + iz_icin_kisalt(metin, IZ_ILETI_SINIRI);
  // A message is JSON and holds no line break; a note might.
  for (char& c : satir) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  satir.push_back('\n');

  std::lock_guard<std::mutex> kilit(yazma_kilidi());
  std::error_code ec;
  const std::uintmax_t boy = std::filesystem::file_size(yol_, ec);
  if (!ec && boy + satir.size() > sinir_) {
    doldu_ = true;
    satir = utc_zamani(std::chrono::system_clock::now()) + " #" + std::to_string(numara_) +
            " # İz dosyası sınırına ulaştı; bu izin kalanı yazılmadı\n";
  }
  // Out at once, so that a program that ends abruptly loses nothing.
  dosya_.write(satir.data(), static_cast<std::streamsize>(satir.size()));
  dosya_.flush();
}

}  // namespace tarayici::ic

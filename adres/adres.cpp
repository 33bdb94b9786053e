#include "adres/adres.hpp"

namespace adres {

std::string ascii_kucuk_harfle(std::string_view metin) {
  std::string sonuc(metin);
  for (char& c : sonuc) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return sonuc;
}

std::string_view sunucu_adi(std::string_view adres) {
  const size_t ayrac = adres.find("://");
  if (ayrac == std::string_view::npos) return {};
  std::string_view yetki = adres.substr(ayrac + 3);
  yetki = yetki.substr(0, yetki.find_first_of("/?#"));
  if (size_t kullanici = yetki.rfind('@'); kullanici != std::string_view::npos) {
    yetki.remove_prefix(kullanici + 1);
  }
  if (yetki.starts_with('[')) {  // an IPv6 literal, which holds colons
    const size_t kapanis = yetki.find(']');
    return kapanis == std::string_view::npos ? std::string_view() : yetki.substr(0, kapanis + 1);
  }
  return yetki.substr(0, yetki.find(':'));
}

namespace {

bool kucuk_harf_mi(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

bool google_sunucusu_mu(std::string_view sunucu) {
  const std::string kucuk = ascii_kucuk_harfle(sunucu);
  std::string_view ad = kucuk;
  for (std::string_view on : {"www.", "maps.", "ipv4.", "ipv6."}) {
    if (ad.starts_with(on)) {
      ad.remove_prefix(on.size());
      break;
    }
  }
  constexpr std::string_view GOOGLE = "google.";
  if (!ad.starts_with(GOOGLE)) return false;
  ad.remove_prefix(GOOGLE.size());
  if (ad == "com") return true;
  for (std::string_view ara : {"com.", "co."}) {
    if (ad.starts_with(ara)) {
      ad.remove_prefix(ara.size());
      break;
    }
  }
  return ad.size() == 2 && kucuk_harf_mi(ad[0]) && kucuk_harf_mi(ad[1]);
}

bool harita_linki_mi(std::string_view adres) {
  constexpr std::string_view SEMA = "https://";
  if (ascii_kucuk_harfle(adres.substr(0, SEMA.size())) != SEMA) return false;
  const std::string_view kalan = adres.substr(SEMA.size());
  // A browser ends the host at a backslash too, as at a slash; a user part
  // or a port is never a map link.
  return google_sunucusu_mu(kalan.substr(0, kalan.find_first_of("/?#\\")));
}

// The opener starts whatever handler a scheme names and, on Windows, runs
// programs and opens file and share paths, so nothing may hide in the
// address: no blanks, no control or non-ASCII bytes.
bool indirme_adresi_olabilir_mi(std::string_view adres) {
  for (unsigned char c : adres) {
    if (c <= 0x20 || c >= 0x7f) return false;
  }
  const size_t ayrac = adres.find("://");
  if (ayrac == std::string_view::npos) return false;
  const std::string sema = ascii_kucuk_harfle(adres.substr(0, ayrac));
  if (sema != "http" && sema != "https") return false;
  const std::string_view sunucu = sunucu_adi(adres);
  return !sunucu.empty() && sunucu != "[]";
}

}  // namespace adres

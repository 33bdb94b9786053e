// Temporary folders on Windows.
//
// The folder gets a protected access list of its own that lets in this user
// alone (full control, passed on to everything inside), instead of
// inheriting the list of the folder above: GetTempPathW may name a shared
// folder such as C:\Windows\Temp, whose list lets every user in. The random
// part of the name comes from the system's generator, and a folder that
// already exists is never reused.

#include <windows.h>

// These need windows.h first.
#include <bcrypt.h>
#include <sddl.h>

#include <string>

#include "platform/gecici_klasor.hpp"
#include "platform/hata.hpp"
#include "platform/metin-win32.hpp"
#include "platform/windows_hatasi-win32.hpp"
#include "platform/yol.hpp"

namespace platform {
namespace {

constexpr int RASTGELE_UZUNLUK = 10;
constexpr int DENEME_SAYISI = 100;

// This user's security identifier, as SDDL text.
std::wstring kullanici_sid() {
  HANDLE jeton = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &jeton)) {
    throw hata("Geçici klasör oluşturulamadı: kullanıcı bilinmiyor (" + windows_hatasi(::GetLastError()) +
               ")");
  }
  DWORD boyut = 0;
  ::GetTokenInformation(jeton, TokenUser, nullptr, 0, &boyut);
  std::string bellek(boyut, '\0');
  bool tamam = ::GetTokenInformation(jeton, TokenUser, bellek.data(), boyut, &boyut);
  DWORD kod = ::GetLastError();
  ::CloseHandle(jeton);
  wchar_t* metin = nullptr;
  if (!tamam || !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(bellek.data())->User.Sid, &metin)) {
    if (tamam) kod = ::GetLastError();
    throw hata("Geçici klasör oluşturulamadı: kullanıcı bilinmiyor (" + windows_hatasi(kod) + ")");
  }
  std::wstring sonuc(metin);
  ::LocalFree(metin);
  return sonuc;
}

std::wstring rastgele_ad() {
  static constexpr wchar_t HARFLER[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bayt[RASTGELE_UZUNLUK];
  if (::BCryptGenRandom(nullptr, bayt, sizeof bayt, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    throw hata("Geçici klasör oluşturulamadı: rastgele ad üretilemedi");
  }
  std::wstring ad;
  for (unsigned char b : bayt) ad += HARFLER[b % 36];
  return ad;
}

}  // namespace

std::filesystem::path sistem_gecici_klasoru() {
  wchar_t tampon[MAX_PATH + 2];
  DWORD n = ::GetTempPathW(MAX_PATH + 2, tampon);
  if (n == 0 || n > MAX_PATH + 1) {
    throw hata("Geçici klasör bulunamadı: " + windows_hatasi(::GetLastError()));
  }
  std::wstring yol(tampon, n);
  while (yol.size() > 3 && (yol.back() == L'\\' || yol.back() == L'/')) yol.pop_back();
  DWORD nitelik = ::GetFileAttributesW(yol.c_str());
  if (nitelik == INVALID_FILE_ATTRIBUTES || (nitelik & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    throw hata("Geçici klasör bulunamadı: " + dar(yol));
  }
  return std::filesystem::path(yol);
}

std::filesystem::path gecici_klasor_olustur(const std::string& onek) {
  std::filesystem::path taban = sistem_gecici_klasoru();
  std::wstring sddl = L"D:P(A;OICI;FA;;;" + kullanici_sid() + L")";
  PSECURITY_DESCRIPTOR tanim = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &tanim,
                                                              nullptr)) {
    throw hata("Geçici klasör oluşturulamadı: " + windows_hatasi(::GetLastError()));
  }
  SECURITY_ATTRIBUTES guvenlik{sizeof guvenlik, tanim, FALSE};
  std::wstring genis_onek = genis(onek);
  for (int deneme = 0;; ++deneme) {
    std::filesystem::path yol = taban / (genis_onek + rastgele_ad());
    if (::CreateDirectoryW(yol.c_str(), &guvenlik)) {
      ::LocalFree(tanim);
      return yol;
    }
    DWORD kod = ::GetLastError();
    if (kod == ERROR_ALREADY_EXISTS && deneme < DENEME_SAYISI) continue;
    ::LocalFree(tanim);
    throw hata("Geçici klasör oluşturulamadı: " + yol_metni(yol) + ": " + windows_hatasi(kod));
  }
}

}  // namespace platform

/*
 * Seals a password with DPAPI for the logged-in Windows user and carries the result as text: the
 * sealed bytes become hex digits behind the mark "dpapi:", and opening undoes the same steps in
 * reverse. Both directions must pass the same extra bytes, EK_ANAHTAR; changing them makes every
 * earlier seal unopenable. The connection's key is not used here, so a seal does not depend on
 * server, team or user name. The settings file is written under a temporary name, flushed, closed
 * and only then moved into place.
 */
#include "platform/ekip_kasasi.hpp"

#include <windows.h>
// After windows.h, which they build on.
#include <dpapi.h>
#include <wincrypt.h>

#include <cstdlib>
#include <fstream>

#include "platform/hata.hpp"
#include "platform/metin-win32.hpp"
#include "platform/windows_hatasi-win32.hpp"

namespace platform {
namespace {

// The seal is bound to this program's use as well as to the user: another
// program of the same user that calls DPAPI without these bytes cannot open
// it by accident.
const char EK_ANAHTAR[] = "DORVEK ekip parolasi";

// DPAPI allocates its output with LocalAlloc and leaves freeing it to the caller; this does so on
// every return.
struct yerel_bellek {
  BYTE* p = nullptr;
  ~yerel_bellek() {
    if (p != nullptr) ::LocalFree(p);
  }
};

// Two digits for each byte, the high half first: 0xAF gives "af".
std::string onaltilik(const BYTE* veri, DWORD n) {
  static const char* const R = "0123456789abcdef";
  std::string s;
  for (DWORD i = 0; i < n; ++i) {
    s += R[veri[i] >> 4];
    s += R[veri[i] & 15];
  }
  return s;
}

// Takes only what onaltilik writes: an odd length, a capital digit or any other character gives
// nullopt. "4f" becomes 4 * 16 + 15 = 79.
std::optional<std::string> onaltiliktan(const std::string& s) {
  if (s.size() % 2 != 0) return std::nullopt;
  std::string b;
  for (size_t i = 0; i < s.size(); i += 2) {
    int d[2];
    for (int j = 0; j < 2; ++j) {
      const char c = s[i + j];
      d[j] = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d[j] < 0) return std::nullopt;
    }
    b += static_cast<char>(d[0] * 16 + d[1]);
  }
  return b;
}

// Points into `s` without copying, so `s` must outlive the blob and stay unchanged. The const_cast
// only satisfies the structure's type; DPAPI reads its inputs.
DATA_BLOB blob(const std::string& s) {
  return DATA_BLOB{static_cast<DWORD>(s.size()), reinterpret_cast<BYTE*>(const_cast<char*>(s.data()))};
}

}  // namespace

std::filesystem::path ayar_klasoru() {
  // The wide variant keeps a user name that the process's code page cannot express.
  const wchar_t* appdata = _wgetenv(L"APPDATA");
  if (appdata == nullptr || appdata[0] == L'\0') throw hata("Ayar klasörü bulunamadı: APPDATA tanımlı değil");
  return std::filesystem::path(appdata) / L"DORVEK";
}

void ozel_dosyaya_yaz(const std::filesystem::path& klasor, const std::string& ad, const std::string& icerik) {
  std::error_code ec;
  std::filesystem::create_directories(klasor, ec);
  if (ec) throw hata("Klasör oluşturulamadı: " + dar(klasor.wstring()));
  const std::filesystem::path hedef = klasor / genis(ad);
  const std::filesystem::path gecici = klasor / genis("." + ad + ".yeni");
  // %APPDATA% is the user's alone by its inherited rights.
  HANDLE d =
      ::CreateFileW(gecici.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (d == INVALID_HANDLE_VALUE)
    throw hata("Dosya yazılamadı: " + dar(gecici.wstring()) + " (" + windows_hatasi(::GetLastError()) + ")");
  DWORD yazilan = 0;
  // The chain stops at the first failure, so the flush runs only after a full write. A short write
  // counts as a failure as well.
  const bool tamam = ::WriteFile(d, icerik.data(), static_cast<DWORD>(icerik.size()), &yazilan, nullptr) &&
                     yazilan == icerik.size() && ::FlushFileBuffers(d);
  // Read before CloseHandle, which can overwrite it.
  const DWORD kod = ::GetLastError();
  ::CloseHandle(d);
  if (!tamam) {
    ::DeleteFileW(gecici.c_str());
    throw hata("Dosya yazılamadı: " + dar(gecici.wstring()) + " (" + windows_hatasi(kod) + ")");
  }
  // The file was opened without sharing, so the move works only once its handle is closed.
  if (!::MoveFileExW(gecici.c_str(), hedef.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD k = ::GetLastError();
    ::DeleteFileW(gecici.c_str());
    throw hata("Dosya yerine konamadı: " + dar(hedef.wstring()) + " (" + windows_hatasi(k) + ")");
  }
}

std::optional<std::string> parolayi_muhurle(const kasa_anahtari&, const std::string& parola,
                                            std::string& neden) {
  DATA_BLOB acik = blob(parola);
  // The size leaves out the closing zero; parolayi_ac has to count the same way.
  DATA_BLOB ek{static_cast<DWORD>(sizeof EK_ANAHTAR - 1),
               reinterpret_cast<BYTE*>(const_cast<char*>(EK_ANAHTAR))};
  DATA_BLOB muhurlu{};
  // With UI_FORBIDDEN the call fails where it would otherwise have to show a window.
  if (!::CryptProtectData(&acik, L"DORVEK", &ek, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &muhurlu)) {
    neden = "parola Windows'ta mühürlenemedi (" + windows_hatasi(::GetLastError()) + ")";
    return std::nullopt;
  }
  yerel_bellek b{muhurlu.pbData};
  return "dpapi:" + onaltilik(muhurlu.pbData, muhurlu.cbData);
}

std::optional<std::string> parolayi_ac(const kasa_anahtari&, const std::string& muhur, std::string& neden) {
  std::optional<std::string> ham;
  // A missing mark and bad hex both leave `ham` empty and so share one reason.
  if (muhur.starts_with("dpapi:")) ham = onaltiliktan(muhur.substr(6));
  if (!ham) {
    neden = "dosyadaki parola kaydı tanınmıyor";
    return std::nullopt;
  }
  DATA_BLOB muhurlu = blob(*ham);
  DATA_BLOB ek{static_cast<DWORD>(sizeof EK_ANAHTAR - 1),
               reinterpret_cast<BYTE*>(const_cast<char*>(EK_ANAHTAR))};
  DATA_BLOB acik{};
  if (!::CryptUnprotectData(&muhurlu, nullptr, &ek, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &acik)) {
    neden = "parolanın mührü açılamadı; başka bir Windows kullanıcısının olabilir (" +
            windows_hatasi(::GetLastError()) + ")";
    return std::nullopt;
  }
  yerel_bellek b{acik.pbData};
  // Built with the length, since the opened bytes have no closing zero. DPAPI's own buffer is
  // wiped before `b` frees it.
  std::string parola(reinterpret_cast<const char*>(acik.pbData), acik.cbData);
  ::SecureZeroMemory(acik.pbData, acik.cbData);
  return parola;
}

// The sealed password lives in the file alone, which goes with it.
void parolayi_unut(const kasa_anahtari&) {}

}  // namespace platform

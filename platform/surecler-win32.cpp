// Processes on Windows. The job object that holds the browser ends its
// helpers with it, so there are none to wait for. Whose a file is, is its
// owner in its security descriptor.
#include "platform/surecler.hpp"

#include <windows.h>

// Needs windows.h first.
#include <aclapi.h>

#include <string>
#include <vector>

#include "platform/metin-win32.hpp"

namespace platform {

std::vector<surec_kaydi> torunlari_bul(int) { return {}; }

void bitmelerini_bekle(const std::vector<surec_kaydi>&, std::chrono::steady_clock::time_point) {}

bool surec_calisiyor_mu(int kimlik) {
  if (kimlik <= 0) return false;
  HANDLE surec = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(kimlik));
  if (surec == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  DWORD kod = 0;
  const bool calisiyor = ::GetExitCodeProcess(surec, &kod) && kod == STILL_ACTIVE;
  ::CloseHandle(surec);
  return calisiyor;
}

std::string bilgisayar_adi() {
  wchar_t ad[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD uzunluk = MAX_COMPUTERNAME_LENGTH + 1;
  if (!::GetComputerNameW(ad, &uzunluk)) return {};
  return dar(std::wstring_view(ad, uzunluk));
}

namespace {

// A security identifier of this process's token: the user (TokenUser) or
// the owner it gives new objects (TokenOwner), copied out of the token's
// answer, whose pointer leads into the answer itself. Empty when it cannot
// be read.
std::vector<unsigned char> jeton_sid(TOKEN_INFORMATION_CLASS hangi) {
  HANDLE jeton = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &jeton)) return {};
  DWORD boyut = 0;
  ::GetTokenInformation(jeton, hangi, nullptr, 0, &boyut);
  std::vector<unsigned char> bellek(boyut);
  const bool tamam = boyut != 0 && ::GetTokenInformation(jeton, hangi, bellek.data(), boyut, &boyut);
  ::CloseHandle(jeton);
  if (!tamam) return {};
  // TOKEN_USER and TOKEN_OWNER both begin with the pointer to the SID.
  PSID sid = hangi == TokenUser ? reinterpret_cast<TOKEN_USER*>(bellek.data())->User.Sid
                                : reinterpret_cast<TOKEN_OWNER*>(bellek.data())->Owner;
  if (sid == nullptr || !::IsValidSid(sid)) return {};
  const auto* bas = static_cast<const unsigned char*>(sid);
  return std::vector<unsigned char>(bas, bas + ::GetLengthSid(sid));
}

}  // namespace

bool kullanicinin_mi(const std::filesystem::path& yol) {
  // The link itself, not what it points to: a junction planted among our
  // folders must never lead the sweep elsewhere.
  HANDLE dosya = ::CreateFileW(yol.c_str(), READ_CONTROL,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (dosya == INVALID_HANDLE_VALUE) return false;
  PSID sahip = nullptr;
  PSECURITY_DESCRIPTOR tanim = nullptr;
  const DWORD kod = ::GetSecurityInfo(dosya, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &sahip, nullptr,
                                      nullptr, nullptr, &tanim);
  ::CloseHandle(dosya);
  if (kod != ERROR_SUCCESS) return false;
  // What this user makes is owned by the user, or, when the program runs
  // with an administrator's full rights, by the owner the token names for
  // new objects (the Administrators group).
  bool bizim = false;
  for (auto hangi : {TokenUser, TokenOwner}) {
    std::vector<unsigned char> sid = jeton_sid(hangi);
    if (sahip != nullptr && !sid.empty() && ::EqualSid(sahip, sid.data())) bizim = true;
  }
  ::LocalFree(tanim);
  return bizim;
}

}  // namespace platform

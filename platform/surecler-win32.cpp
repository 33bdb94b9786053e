// Processes on Windows. The job object that holds the browser ends its
// helpers with it, so there are none to wait for; and Chromium holds its
// profile there with an open "lockfile" rather than a lock naming a
// process, which the sweep does not read, so no folder counts as ours to
// sweep.
#include "platform/surecler.hpp"

#include <windows.h>

#include "platform/metin-win32.hpp"

namespace platform {

std::vector<surec_kaydi> torunlari_bul(int) { return {}; }

std::vector<surec_kaydi> argumanla_calisanlar(const std::string&) { return {}; }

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

bool kullanicinin_mi(const std::filesystem::path&) { return false; }

}  // namespace platform

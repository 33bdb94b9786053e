#include "platform/surec.hpp"

#include <malloc.h>
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdlib>
#include <vector>

#include "platform/hata.hpp"
#include "platform/metin-win32.hpp"
#include "platform/windows_hatasi-win32.hpp"

namespace platform {

// ExitProcess would still run the DLLs' detach code and the C runtime's
// exit handlers under threads that are mid-way; TerminateProcess does not.
void hemen_cik(int durum) {
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(durum));
  std::_Exit(durum);  // not reached: TerminateProcess of ourselves does not return
}

// The process's own environment block, which the programs we start inherit.
void ortam_degiskeni_ayarla(const std::string& ad, const std::string& deger) {
  if (!::SetEnvironmentVariableW(genis(ad).c_str(), genis(deger).c_str())) {
    throw hata("Ortam değişkeni ayarlanamadı: " + ad + " (" + windows_hatasi(::GetLastError()) + ")");
  }
}

std::filesystem::path ortam_yolu(const std::string& ad) {
  const std::wstring genis_ad = genis(ad);
  std::vector<wchar_t> tampon(MAX_PATH);
  for (;;) {
    const DWORD n =
        ::GetEnvironmentVariableW(genis_ad.c_str(), tampon.data(), static_cast<DWORD>(tampon.size()));
    if (n == 0) return {};  // unset, or set to nothing
    if (n < tampon.size()) return std::filesystem::path(std::wstring(tampon.data(), n));
    tampon.resize(n);  // n is the size needed, its NUL included
  }
}

std::filesystem::path kaynak_klasoru() {
  // The name may be longer than MAX_PATH (a long path or a \\?\ one): the
  // buffer grows until the whole name fits.
  std::vector<wchar_t> tampon(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, tampon.data(), static_cast<DWORD>(tampon.size()));
    if (n == 0) {
      throw hata("Programın bulunduğu klasör bulunamadı: " + windows_hatasi(::GetLastError()));
    }
    if (n < tampon.size()) {
      return std::filesystem::path(std::wstring(tampon.data(), n)).parent_path();
    }
    if (tampon.size() >= 32768) throw hata("Programın bulunduğu klasör bulunamadı: yol çok uzun");
    tampon.resize(tampon.size() * 2);
  }
}

bool adres_ac(const std::string& adres, bool /*yeni_pencere*/) {
  // The shell may hand the address to a COM handler, and asks for COM on
  // the calling thread first. The default browser decides about a new
  // window; ShellExecuteW has no way to ask for one.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring hedef = genis(adres);
  const auto sonuc = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", hedef.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (SUCCEEDED(com)) ::CoUninitialize();
  return sonuc > 32;
}

std::string modul_surumu(const wchar_t* ad) {
  HMODULE modul = ::GetModuleHandleW(ad);
  if (modul == nullptr) return {};
  wchar_t yol[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(modul, yol, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  DWORD bos = 0;
  const DWORD boyut = ::GetFileVersionInfoSizeW(yol, &bos);
  if (boyut == 0) return {};
  std::vector<unsigned char> bilgi(boyut);
  if (!::GetFileVersionInfoW(yol, 0, boyut, bilgi.data())) return {};
  VS_FIXEDFILEINFO* sabit = nullptr;
  UINT uzunluk = 0;
  if (!::VerQueryValueW(bilgi.data(), L"\\", reinterpret_cast<void**>(&sabit), &uzunluk) ||
      sabit == nullptr || uzunluk < sizeof *sabit) {
    return {};
  }
  return std::to_string(HIWORD(sabit->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(sabit->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(sabit->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(sabit->dwFileVersionLS));
}

// The C runtime's heap gives its free blocks back on request.
void bos_bellegi_birak() { ::_heapmin(); }

std::size_t tutulan_bellek() {
  PROCESS_MEMORY_COUNTERS_EX sayaclar{};
  sayaclar.cb = sizeof sayaclar;
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&sayaclar),
                              sizeof sayaclar)) {
    return 0;
  }
  return sayaclar.PrivateUsage;
}

}  // namespace platform

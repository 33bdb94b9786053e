// The stand-in browser's system part on Windows. The C runtime's narrow
// argv and getenv use the ANSI code page, which would lose the Turkish
// letters that the tests send, so both are read as UTF-16. The arguments are
// split with CommandLineToArgvW, as Chromium splits its own.

#include <io.h>
#include <process.h>
#include <windows.h>

// Needs windows.h first.
#include <shellapi.h>

#include "platform/metin-win32.hpp"
#include "test_destek/vekil_tarayici_os.hpp"

namespace test_destek::vekil {

std::vector<std::string> argumanlar(int, char**) {
  int n = 0;
  wchar_t** w = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  std::vector<std::string> sonuc;
  for (int i = 0; w != nullptr && i < n; ++i) sonuc.push_back(platform::dar(w[i]));
  if (w != nullptr) ::LocalFree(w);
  return sonuc;
}

std::optional<std::string> ortam(const char* ad) {
  std::wstring wad = platform::genis(ad);
  DWORD n = ::GetEnvironmentVariableW(wad.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring deger(n, L'\0');
  n = ::GetEnvironmentVariableW(wad.c_str(), deger.data(), n);
  deger.resize(n);
  return platform::dar(deger);
}

long kimlik() { return static_cast<long>(::GetCurrentProcessId()); }

long kopya_baslat(const char* arguman, bool borularla) {
  std::wstring yol(32768, L'\0');
  DWORD n = ::GetModuleFileNameW(nullptr, yol.data(), static_cast<DWORD>(yol.size()));
  if (n == 0 || n >= yol.size()) return -1;
  yol.resize(n);
  std::wstring arg = platform::genis(arguman);
  if (borularla) {
    // The C runtime's own spawn hands its descriptors on, 3 and 4 included.
    std::wstring arg0 = L"\"" + yol + L"\"";
    intptr_t h = ::_wspawnl(_P_NOWAIT, yol.c_str(), arg0.c_str(), arg.c_str(), nullptr);
    if (h == -1) return -1;
    long kimlik = static_cast<long>(::GetProcessId(reinterpret_cast<HANDLE>(h)));
    ::CloseHandle(reinterpret_cast<HANDLE>(h));
    return kimlik;
  }
  std::wstring satir = L"\"" + yol + L"\" " + arg;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(yol.c_str(), satir.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &si, &pi)) {
    return -1;
  }
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return static_cast<long>(pi.dwProcessId);
}

void profili_tut(const std::string& profil) {
  // Chromium's own way: others may read it, none may write or delete it,
  // and the handle, never closed, deletes it when the process ends.
  std::wstring yol = platform::genis(profil) + L"\\lockfile";
  ::CreateFileW(yol.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

void bitirme_isteklerini_yoksay() {}

long oku(int fd, char* tampon, std::size_t boyut) {
  return ::_read(fd, tampon, static_cast<unsigned>(boyut));
}

bool yaz(int fd, const std::string& veri) {
  size_t yazilan = 0;
  while (yazilan < veri.size()) {
    int n = ::_write(fd, veri.data() + yazilan, static_cast<unsigned>(veri.size() - yazilan));
    if (n <= 0) return false;
    yazilan += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace test_destek::vekil

// The uninstaller's last step, kaldirma_sonu.exe: removes kaldir.exe and the
// install folder once the uninstaller has ended, since no program can
// remove its own file while it runs.
//
// Usage: kaldirma_sonu SUREC KLASOR
// SUREC is the number of a handle to the uninstaller's process that this
// one inherited; KLASOR is the install folder. The uninstaller starts this
// program from a file in the temporary folder that it opened for deletion
// on close, and this program inherits that handle too: Windows removes the
// file as this program ends, so that nothing is left behind. The program
// never opens its own file, which would need that handle's consent.
// Exit status 0 when kaldir.exe is gone, 1 otherwise.

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 1;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle's number, as inherited
  auto* surec = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::wcstoull(argv[1], nullptr, 10)));
  ::WaitForSingleObject(surec, INFINITE);
  ::CloseHandle(surec);
  const std::wstring klasor = argv[2];
  const std::wstring kaldirici = klasor + L"\\kaldir.exe";
  // The file may be held for a moment beyond the process's end.
  bool gitti = false;
  for (int deneme = 0; deneme < 50 && !gitti; ++deneme) {
    gitti = ::DeleteFileW(kaldirici.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
    if (!gitti) ::Sleep(100);
  }
  // Only when empty: whatever the rep put into the folder stays.
  ::RemoveDirectoryW(klasor.c_str());
  return gitti ? 0 : 1;
}

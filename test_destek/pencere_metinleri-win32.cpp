// Test-only: reads what a window shows, as a rep would, and presses one of
// its buttons: for the installer's pages under Wine.
//
// Usage: pencere_metinleri BASLIK BEKLENEN [DUGME]
// Waits (up to 30 s) until a top-level window whose title contains BASLIK
// shows a visible control whose text contains BEKLENEN, prints the title and
// every visible text in it (one a line, UTF-8, the "&" of access keys
// removed), then presses the visible button whose text is DUGME, if given.
// Exit status 0 when all of that happened, 1 when the window or the text
// never came, 2 when there is no such button.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/metin-win32.hpp"

namespace {

struct arama {
  std::wstring baslik;
  HWND bulunan = nullptr;
};

std::wstring metni(HWND p) {
  std::wstring m(static_cast<size_t>(::GetWindowTextLengthW(p)) + 1, L'\0');
  m.resize(static_cast<size_t>(::GetWindowTextW(p, m.data(), static_cast<int>(m.size()))));
  std::wstring sade;
  for (wchar_t c : m) {
    if (c != L'&') sade += c;
  }
  return sade;
}

std::vector<HWND> gorunen_cocuklar(HWND ust) {
  std::vector<HWND> hepsi;
  ::EnumChildWindows(
      ust,
      [](HWND p, LPARAM l) -> BOOL {
        if (::IsWindowVisible(p)) reinterpret_cast<std::vector<HWND>*>(l)->push_back(p);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&hepsi));
  return hepsi;
}

HWND pencereyi_bul(const std::wstring& baslik) {
  arama a{baslik};
  ::EnumWindows(
      [](HWND p, LPARAM l) -> BOOL {
        auto* a = reinterpret_cast<arama*>(l);
        if (::IsWindowVisible(p) && metni(p).find(a->baslik) != std::wstring::npos) {
          a->bulunan = p;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&a));
  return a.bulunan;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "kullanım: pencere_metinleri BASLIK BEKLENEN [DUGME]\n");
    return 1;
  }
  const std::wstring baslik = argv[1], beklenen = argv[2];
  const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  HWND pencere = nullptr;
  std::vector<HWND> cocuklar;
  for (;;) {
    pencere = pencereyi_bul(baslik);
    bool var = false;
    if (pencere != nullptr) {
      cocuklar = gorunen_cocuklar(pencere);
      for (HWND c : cocuklar) var = var || metni(c).find(beklenen) != std::wstring::npos;
    }
    if (var) break;
    if (std::chrono::steady_clock::now() > son) {
      std::fprintf(stderr, "pencere_metinleri: '%s' içinde '%s' görünmedi\n", platform::dar(baslik).c_str(),
                   platform::dar(beklenen).c_str());
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::printf("%s\n", platform::dar(metni(pencere)).c_str());
  for (HWND c : cocuklar) {
    const std::wstring m = metni(c);
    // A picture's control holds the number of its resource, not a text.
    if (!m.empty() && m[0] != 0xFFFF) std::printf("%s\n", platform::dar(m).c_str());
  }
  std::fflush(stdout);
  if (argc < 4) return 0;
  for (HWND c : cocuklar) {
    wchar_t sinif[32] = {};
    ::GetClassNameW(c, sinif, 32);
    if (std::wstring(sinif) == L"Button" && metni(c) == argv[3]) {
      ::PostMessageW(c, BM_CLICK, 0, 0);
      return 0;
    }
  }
  std::fprintf(stderr, "pencere_metinleri: '%s' düğmesi yok\n", platform::dar(argv[3]).c_str());
  return 2;
}

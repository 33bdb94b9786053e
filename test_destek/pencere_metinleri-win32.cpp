// Test-only: reads what a window shows, as a rep would, and presses one of
// its buttons: for the installer's pages under Wine.
//
// Usage: pencere_metinleri BASLIK BEKLENEN [DUGME]
// Waits (up to 30 s) until a top-level window whose title contains BASLIK
// shows a visible control whose text contains BEKLENEN, then prints the
// title and every visible text the window showed while it was waited for
// (one a line, UTF-8, the "&" of access keys removed; texts that came and
// went on the way, such as a progress line, are kept too), then presses the
// visible button whose text is DUGME, if given. A control that cannot be
// used is marked " (kapalı)", a label whose text does not fit into it
// " (kesik)". Exit status 0 when all of that happened, 1 when the window or
// the text never came, 2 when there is no such button.
//
// Usage: pencere_metinleri --baslik BASLIK
// Waits (up to 30 s) until a visible top-level window is titled exactly
// BASLIK. Exit status 0 when it came, 1 otherwise.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/metin-win32.hpp"

namespace {

struct arama {
  std::wstring baslik;
  bool tam;
  HWND bulunan = nullptr;
};

// Asked of the window itself: GetWindowText does not ask another program's
// controls, and an edit field's text is never its caption.
std::wstring ham_metni(HWND p) {
  DWORD_PTR uzunluk = 0;
  if (::SendMessageTimeoutW(p, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &uzunluk) == 0) return {};
  std::wstring m(static_cast<size_t>(uzunluk) + 1, L'\0');
  DWORD_PTR alinan = 0;
  if (::SendMessageTimeoutW(p, WM_GETTEXT, m.size(), reinterpret_cast<LPARAM>(m.data()), SMTO_ABORTIFHUNG,
                            1000, &alinan) == 0) {
    return {};
  }
  m.resize(std::min(static_cast<size_t>(alinan), m.size() - 1));
  return m;
}

std::wstring metni(HWND p) {
  std::wstring sade;
  for (wchar_t c : ham_metni(p)) {
    if (c != L'&') sade += c;
  }
  return sade;
}

std::wstring sinifi(HWND p) {
  wchar_t sinif[32] = {};
  ::GetClassNameW(p, sinif, 32);
  return sinif;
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

HWND pencereyi_bul(const std::wstring& baslik, bool tam) {
  arama a{baslik, tam};
  ::EnumWindows(
      [](HWND p, LPARAM l) -> BOOL {
        auto* a = reinterpret_cast<arama*>(l);
        const std::wstring m = metni(p);
        if (::IsWindowVisible(p) && (a->tam ? m == a->baslik : m.find(a->baslik) != std::wstring::npos)) {
          a->bulunan = p;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&a));
  return a.bulunan;
}

// Whether a label's text needs more room than the label has. The label's
// own font belongs to the other process; the installer's dialogs are laid
// out in the dialog font (MS Shell Dlg, 8 points), measured here the same
// way the label draws it. Bolder or larger fonts measure short, so only a
// text that is cut even in the dialog font is reported.
bool kesik_mi(HWND p) {
  if (sinifi(p) != L"Static") return false;
  const auto stil = static_cast<DWORD>(::GetWindowLongW(p, GWL_STYLE));
  const DWORD tur = stil & SS_TYPEMASK;
  const bool tek_satir = tur == SS_LEFTNOWORDWRAP || tur == SS_SIMPLE;
  if (tur != SS_LEFT && tur != SS_CENTER && tur != SS_RIGHT && !tek_satir) return false;
  const std::wstring m = ham_metni(p);
  if (m.empty()) return false;
  RECT alan{};
  ::GetClientRect(p, &alan);
  HDC dc = ::GetDC(p);
  if (dc == nullptr) return false;
  HFONT yazi = ::CreateFontW(-::MulDiv(8, ::GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE,
                             FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, L"MS Shell Dlg");
  HGDIOBJ eski = ::SelectObject(dc, yazi);
  RECT gereken{0, 0, alan.right, 0};
  const UINT bicim = DT_CALCRECT | DT_EXPANDTABS | ((stil & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0U) |
                     (tek_satir ? DT_SINGLELINE : DT_WORDBREAK);
  ::DrawTextW(dc, m.c_str(), static_cast<int>(m.size()), &gereken, bicim);
  ::SelectObject(dc, eski);
  ::DeleteObject(yazi);
  ::ReleaseDC(p, dc);
  return gereken.right > alan.right || gereken.bottom > alan.bottom;
}

// What a rep reads on the control, with the marks of the usage above.
std::wstring gorunen_metin(HWND p) {
  std::wstring m = metni(p);
  // A picture's control holds the number of its resource, not a text.
  if (m.empty() || m[0] == 0xFFFF) return {};
  if (!::IsWindowEnabled(p)) m += L" (kapalı)";
  if (kesik_mi(p)) m += L" (kesik)";
  return m;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  if (argc == 3 && std::wstring(argv[1]) == L"--baslik") {
    while (pencereyi_bul(argv[2], true) == nullptr) {
      if (std::chrono::steady_clock::now() > son) {
        std::fprintf(stderr, "pencere_metinleri: '%s' başlıklı pencere görünmedi\n",
                     platform::dar(argv[2]).c_str());
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "kullanım: pencere_metinleri BASLIK BEKLENEN [DUGME] | pencere_metinleri --baslik BASLIK\n");
    return 1;
  }
  const std::wstring baslik = argv[1], beklenen = argv[2];
  HWND pencere = nullptr;
  std::vector<HWND> cocuklar;
  std::vector<std::wstring> gorulenler;
  for (;;) {
    pencere = pencereyi_bul(baslik, false);
    bool var = false;
    if (pencere != nullptr) {
      cocuklar = gorunen_cocuklar(pencere);
      for (HWND c : cocuklar) {
        var = var || metni(c).find(beklenen) != std::wstring::npos;
        const std::wstring m = gorunen_metin(c);
        if (!m.empty() && std::find(gorulenler.begin(), gorulenler.end(), m) == gorulenler.end()) {
          gorulenler.push_back(m);
        }
      }
    }
    if (var) break;
    if (std::chrono::steady_clock::now() > son) {
      std::fprintf(stderr, "pencere_metinleri: '%s' içinde '%s' görünmedi\n", platform::dar(baslik).c_str(),
                   platform::dar(beklenen).c_str());
      for (const auto& m : gorulenler) std::fprintf(stderr, "  %s\n", platform::dar(m).c_str());
      return 1;
    }
    // Often enough to see a progress line that stands for a moment only.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::printf("%s\n", platform::dar(metni(pencere)).c_str());
  for (const auto& m : gorulenler) std::printf("%s\n", platform::dar(m).c_str());
  std::fflush(stdout);
  if (argc < 4) return 0;
  for (HWND c : cocuklar) {
    if (sinifi(c) == L"Button" && metni(c) == argv[3]) {
      ::PostMessageW(c, BM_CLICK, 0, 0);
      return 0;
    }
  }
  std::fprintf(stderr, "pencere_metinleri: '%s' düğmesi yok\n", platform::dar(argv[3]).c_str());
  return 2;
}

#include "platform/https.hpp"

#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <string_view>

#include "platform/hata.hpp"
#include "platform/https-winhttp_ic.hpp"
#include "platform/metin-win32.hpp"
#include "platform/windows_hatasi-win32.hpp"

namespace platform {
namespace {

struct winhttp_silici {
  void operator()(HINTERNET h) const { ::WinHttpCloseHandle(h); }
};
using winhttp_tutamaci = std::unique_ptr<void, winhttp_silici>;

// As many redirects as the Linux client follows.
constexpr int EN_COK_YONLENDIRME = 10;

[[noreturn]] void basarisiz(const std::string& ne, DWORD kod = ::GetLastError()) {
  throw hata("HTTPS isteği başarısız: " + ne + " (" +
             windows_hatasi(kod, ::GetModuleHandleW(L"winhttp.dll")) + ")");
}

bool kucuk_harfle_baslar(std::string_view s, std::string_view on_ek) {
  if (s.size() < on_ek.size()) return false;
  for (size_t i = 0; i < on_ek.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != on_ek[i]) return false;
  }
  return true;
}

// The parts of an https address that WinHTTP asks for one by one.
struct adres_parcalari {
  std::wstring sunucu;
  INTERNET_PORT port = INTERNET_DEFAULT_HTTPS_PORT;
  std::wstring yol;  // path and query
};

adres_parcalari parcala(const std::string& adres) {
  // WinHTTP would just as well fetch plain http; the update's origin must
  // be proven, so only https is let through, on the first request and on
  // every redirect.
  if (!kucuk_harfle_baslar(adres, "https://")) {
    throw hata("HTTPS isteği başarısız: yalnızca https adresleri izinli: " + adres);
  }
  const std::wstring genis_adres = genis(adres);
  URL_COMPONENTS p{};
  p.dwStructSize = sizeof p;
  p.dwHostNameLength = static_cast<DWORD>(-1);
  p.dwUrlPathLength = static_cast<DWORD>(-1);
  p.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(genis_adres.c_str(), 0, 0, &p) || p.nScheme != INTERNET_SCHEME_HTTPS) {
    basarisiz("adres çözümlenemedi: " + adres);
  }
  adres_parcalari a;
  a.sunucu.assign(p.lpszHostName, p.dwHostNameLength);
  a.port = p.nPort;
  a.yol.assign(p.lpszUrlPath, p.dwUrlPathLength);
  if (p.lpszExtraInfo != nullptr) a.yol.append(p.lpszExtraInfo, p.dwExtraInfoLength);
  // A fragment is never sent.
  if (size_t diyez = a.yol.find(L'#'); diyez != std::wstring::npos) a.yol.erase(diyez);
  if (a.yol.empty()) a.yol = L"/";
  return a;
}

DWORD durum_kodu(HINTERNET istek) {
  DWORD kod = 0;
  DWORD boyut = sizeof kod;
  if (!::WinHttpQueryHeaders(istek, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &kod, &boyut, WINHTTP_NO_HEADER_INDEX)) {
    basarisiz("durum kodu okunamadı");
  }
  return kod;
}

std::string konum_basligi(HINTERNET istek) {
  DWORD boyut = 0;
  ::WinHttpQueryHeaders(istek, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &boyut, WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || boyut == 0) return {};
  std::wstring deger(boyut / sizeof(wchar_t), L'\0');
  if (!::WinHttpQueryHeaders(istek, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, deger.data(),
                             &boyut, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  deger.resize(boyut / sizeof(wchar_t));
  return dar(deger);
}

std::string govdeyi_oku(HINTERNET istek) {
  std::string govde;
  for (;;) {
    DWORD hazir = 0;
    if (!::WinHttpQueryDataAvailable(istek, &hazir)) basarisiz("yanıt okunamadı");
    if (hazir == 0) return govde;
    // Refused as soon as it passes the bound, whether or not the server
    // announced the length.
    if (hazir > EN_BUYUK_GOVDE - govde.size()) {
      throw hata("HTTPS isteği başarısız: yanıt " + std::to_string(EN_BUYUK_GOVDE) + " bayttan büyük");
    }
    const size_t once = govde.size();
    govde.resize(once + hazir);
    DWORD okunan = 0;
    if (!::WinHttpReadData(istek, govde.data() + once, hazir, &okunan)) basarisiz("yanıt okunamadı");
    govde.resize(once + okunan);
  }
}

bool yonlendirme_mi(DWORD kod) { return kod == 301 || kod == 302 || kod == 303 || kod == 307 || kod == 308; }

}  // namespace

std::string yonlendirme_hedefi(const std::string& taban, const std::string& konum) {
  if (konum.find("://") != std::string::npos) return konum;
  const size_t sunucu_basi = taban.find("://") + 3;
  if (konum.starts_with("//")) return taban.substr(0, sunucu_basi - 2) + konum;
  // The host ends where its path, query or fragment begins.
  const size_t yol_basi = std::min(taban.find_first_of("/?#", sunucu_basi), taban.size());
  if (konum.starts_with("/")) return taban.substr(0, yol_basi) + konum;
  std::string dizin = taban.substr(0, std::min(taban.find_first_of("?#", yol_basi), taban.size()));
  const size_t son_egik = dizin.rfind('/');
  dizin = son_egik != std::string::npos && son_egik >= yol_basi ? dizin.substr(0, son_egik + 1) : dizin + "/";
  return dizin + konum;
}

void internet_modulunu_hazirla() {
  if (!::WinHttpCheckPlatform()) throw hata("İnternet modülü başlatılamadı: WinHTTP bu sistemde yok");
}

std::string internet_modulu_adi() {
  const std::string surum = modul_surumu(L"winhttp.dll");
  return surum.empty() ? std::string("WinHTTP") : "WinHTTP " + surum;
}

https_yaniti https_getir(const std::string& adres, const https_secenekleri& secenekler) {
  // Windows checks certificates against its own store; a trust file of
  // another's choosing is something only the Linux client takes.
  if (!secenekler.ca_dosyasi.empty()) {
    throw hata("HTTPS isteği hazırlanamadı: Windows'ta sertifika dosyası verilemez");
  }
  // No agent string: the request carries no header of our own.
  winhttp_tutamaci oturum(::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                        WINHTTP_NO_PROXY_BYPASS, 0));
  if (!oturum) basarisiz("WinHTTP oturumu açılamadı");
  // The name look-up and the connection (TLS included) share the connect
  // bound; sending and each stretch of waiting for bytes have the other.
  const int baglanti_ms = static_cast<int>(secenekler.baglanti_zaman_asimi.count() * 1000);
  const int bekleme_ms = static_cast<int>(secenekler.bekleme_zaman_asimi.count() * 1000);
  if (!::WinHttpSetTimeouts(oturum.get(), baglanti_ms, baglanti_ms, bekleme_ms, bekleme_ms)) {
    basarisiz("zaman aşımları ayarlanamadı");
  }

  // Redirects are followed here rather than by WinHTTP, which would hand
  // back an https-to-http redirect as if it were the answer: that must fail.
  std::string simdiki = adres;
  for (int yonlendirme = 0;; ++yonlendirme) {
    const adres_parcalari p = parcala(simdiki);
    winhttp_tutamaci baglanti(::WinHttpConnect(oturum.get(), p.sunucu.c_str(), p.port, 0));
    if (!baglanti) basarisiz("bağlantı hazırlanamadı");
    winhttp_tutamaci istek(::WinHttpOpenRequest(baglanti.get(), L"GET", p.yol.c_str(), nullptr,
                                                WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                WINHTTP_FLAG_SECURE));
    if (!istek) basarisiz("istek hazırlanamadı");
    DWORD kapali = WINHTTP_DISABLE_REDIRECTS;
    if (!::WinHttpSetOption(istek.get(), WINHTTP_OPTION_DISABLE_FEATURE, &kapali, sizeof kapali)) {
      basarisiz("yönlendirmeler kapatılamadı");
    }
    // Certificate checks stay as Windows has them: on, never switched off.
    if (!::WinHttpSendRequest(istek.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                              0)) {
      basarisiz(simdiki);
    }
    if (!::WinHttpReceiveResponse(istek.get(), nullptr)) basarisiz(simdiki);
    const DWORD kod = durum_kodu(istek.get());
    const std::string konum = yonlendirme_mi(kod) ? konum_basligi(istek.get()) : std::string();
    if (konum.empty()) return {static_cast<long>(kod), govdeyi_oku(istek.get())};
    if (yonlendirme >= EN_COK_YONLENDIRME) {
      throw hata("HTTPS isteği başarısız: çok fazla yönlendirme (" + std::to_string(EN_COK_YONLENDIRME) +
                 ")");
    }
    simdiki = yonlendirme_hedefi(simdiki, konum);
  }
}

}  // namespace platform

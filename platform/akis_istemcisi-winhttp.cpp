/*
 * Sends one HTTP request through WinHTTP with blocking calls and hands the answer's body out piece
 * by piece. The constructor does everything up to the headers: it splits the address, opens the
 * connection and request handles, sends the whole body and stores the status and headers. Each oku
 * call then fetches the next piece until WinHTTP reports no more data. The session belongs to the
 * thread and outlives the single request, while ic owns the other two handles. Failed calls are
 * turned into akis_basarisiz with the Windows error code sorted into a kind.
 */
#include "platform/akis_istemcisi.hpp"

#include <windows.h>
// After windows.h, which they build on.
#include <wincrypt.h>
#include <winhttp.h>

#include "platform/metin-win32.hpp"
#include "platform/windows_hatasi-win32.hpp"

namespace platform {
namespace {

// HINTERNET is a plain void pointer, so unique_ptr<void> can own it; the deleter is not called for
// null.
struct winhttp_silici {
  void operator()(HINTERNET h) const { ::WinHttpCloseHandle(h); }
};
using winhttp_tutamaci = std::unique_ptr<void, winhttp_silici>;

akis_hatasi hata_turu(DWORD kod) {
  switch (kod) {
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
      return akis_hatasi::sertifika;
    case ERROR_WINHTTP_TIMEOUT:
      return akis_hatasi::zaman_asimi;
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return akis_hatasi::ulasilamadi;
    default:
      return akis_hatasi::diger;
  }
}

// The default for kod is read at the call, so call this straight after the function that failed,
// before another Windows call replaces the code. The module handle is passed because the texts for
// WinHTTP's own codes are in winhttp.dll.
[[noreturn]] void basarisiz(const std::string& ne, DWORD kod = ::GetLastError()) {
  throw akis_basarisiz(hata_turu(kod),
                       ne + " (" + windows_hatasi(kod, ::GetModuleHandleW(L"winhttp.dll")) + ")");
}

// One WinHTTP session per thread: WinHTTP keeps the connections of a
// session alive and reuses them for the next request to the same server.
HINTERNET oturum() {
  thread_local winhttp_tutamaci o(::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                                WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!o) basarisiz("WinHTTP oturumu açılamadı");
  return o.get();
}

std::string base64(const std::string& s) {
  DWORD n = 0;
  const auto* veri = reinterpret_cast<const BYTE*>(s.data());
  // Without NOCRLF the text would contain line breaks, which would end the Authorization header
  // early.
  const DWORD bayrak = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  if (!::CryptBinaryToStringA(veri, static_cast<DWORD>(s.size()), bayrak, nullptr, &n))
    basarisiz("kimlik hazırlanamadı");
  std::string sonuc(n, '\0');
  if (!::CryptBinaryToStringA(veri, static_cast<DWORD>(s.size()), bayrak, sonuc.data(), &n))
    basarisiz("kimlik hazırlanamadı");
  // The first call counts the closing zero, the second does not: "a:b" gives n = 5, then 4, and
  // the resize leaves "YTpi".
  sonuc.resize(n);
  return sonuc;
}

}  // namespace

struct akis::ic {
  // Declared before istek and so destroyed after it: the request handle closes before the
  // connection it was opened on.
  winhttp_tutamaci baglanti;
  winhttp_tutamaci istek;
  // WinHTTP reads the body from here without copying it, so it is kept for as long as the request.
  std::string govde;
  long durum = 0;
  http_basliklari basliklar;
  bool bitti = false;
};

akis::akis(const akis_istegi& i) : ic_(std::make_unique<ic>()) {
  ic& b = *ic_;
  // Windows checks certificates against its own store only.
  if (!i.ca_dosyasi.empty())
    throw akis_basarisiz(akis_hatasi::diger, "Windows'ta sertifika dosyası verilemez");
  const std::wstring adres = genis(i.adres);
  URL_COMPONENTS p{};
  p.dwStructSize = sizeof p;
  // A length of -1 with a null pointer asks for a pointer into adres instead of a copy. The parts
  // are not zero-terminated and are valid only while adres lives.
  p.dwHostNameLength = static_cast<DWORD>(-1);
  p.dwUrlPathLength = static_cast<DWORD>(-1);
  p.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(adres.c_str(), 0, 0, &p) ||
      (p.nScheme != INTERNET_SCHEME_HTTPS && p.nScheme != INTERNET_SCHEME_HTTP)) {
    basarisiz("adres çözümlenemedi: " + i.adres);
  }
  const std::wstring sunucu(p.lpszHostName, p.dwHostNameLength);
  std::wstring yol(p.lpszUrlPath, p.dwUrlPathLength);
  // The query comes apart from the path: "/a" and "?b=1" are joined to "/a?b=1" again.
  if (p.lpszExtraInfo != nullptr) yol.append(p.lpszExtraInfo, p.dwExtraInfoLength);
  if (yol.empty()) yol = L"/";
  HINTERNET o = oturum();
  // The limits are given in seconds and WinHTTP wants milliseconds: 10 becomes 10000.
  const int baglanti_ms = static_cast<int>(i.baglanti_zaman_asimi.count() * 1000);
  const int bekleme_ms = static_cast<int>(i.bekleme_zaman_asimi.count() * 1000);
  b.baglanti.reset(::WinHttpConnect(o, sunucu.c_str(), p.nPort, 0));
  if (!b.baglanti) basarisiz("bağlantı hazırlanamadı");
  // The path goes out as given (WINHTTP_FLAG_ESCAPE_DISABLE): an id that
  // holds %2F stays one id.
  DWORD bayraklar = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  // The scheme in the address does not turn TLS on by itself; this flag does.
  if (p.nScheme == INTERNET_SCHEME_HTTPS) bayraklar |= WINHTTP_FLAG_SECURE;
  b.istek.reset(::WinHttpOpenRequest(b.baglanti.get(), genis(i.yontem).c_str(), yol.c_str(), nullptr,
                                     WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, bayraklar));
  if (!b.istek) basarisiz("istek hazırlanamadı");
  // The order is resolve, connect, send, receive. Name lookup and connecting each get the full
  // connection limit, and the last value also bounds the waits for body data in oku.
  if (!::WinHttpSetTimeouts(b.istek.get(), baglanti_ms, baglanti_ms, bekleme_ms, bekleme_ms)) {
    basarisiz("zaman aşımları ayarlanamadı");
  }
  // A redirect is handed to the caller as the answer, with its 3xx status, as in the libcurl
  // client.
  DWORD kapali = WINHTTP_DISABLE_REDIRECTS;
  ::WinHttpSetOption(b.istek.get(), WINHTTP_OPTION_DISABLE_FEATURE, &kapali, sizeof kapali);
  std::wstring basliklar;
  for (const auto& [ad, deger] : i.basliklar) basliklar += genis(ad + ": " + deger + "\r\n");
  if (!i.kullanici.empty())
    basliklar += genis("Authorization: Basic " + base64(i.kullanici + ":" + i.parola) + "\r\n");
  b.govde = i.govde;
  // The length of -1 lets WinHTTP measure the zero-terminated headers itself. The body's size is
  // given twice, as the part sent now and as the total, because nothing is written later.
  if (!::WinHttpSendRequest(b.istek.get(),
                            basliklar.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : basliklar.c_str(),
                            basliklar.empty() ? 0 : static_cast<DWORD>(-1L),
                            b.govde.empty() ? WINHTTP_NO_REQUEST_DATA : b.govde.data(),
                            static_cast<DWORD>(b.govde.size()), static_cast<DWORD>(b.govde.size()), 0)) {
    basarisiz(i.adres);
  }
  // Waits for the answer's headers; neither they nor the body can be asked for before this.
  if (!::WinHttpReceiveResponse(b.istek.get(), nullptr)) basarisiz(i.adres);
  DWORD kod = 0;
  DWORD boyut = sizeof kod;
  if (!::WinHttpQueryHeaders(b.istek.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &kod, &boyut, WINHTTP_NO_HEADER_INDEX)) {
    basarisiz("durum kodu okunamadı");
  }
  b.durum = static_cast<long>(kod);
  // The first query has no buffer and is expected to fail; it only sets boyut to the bytes needed.
  boyut = 0;
  ::WinHttpQueryHeaders(b.istek.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                        WINHTTP_NO_OUTPUT_BUFFER, &boyut, WINHTTP_NO_HEADER_INDEX);
  if (boyut > 0) {
    std::wstring ham(boyut / sizeof(wchar_t), L'\0');
    if (::WinHttpQueryHeaders(b.istek.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                              ham.data(), &boyut, WINHTTP_NO_HEADER_INDEX)) {
      // boyut is in bytes and no longer counts the closing zero, so 40 becomes 20 characters.
      ham.resize(boyut / sizeof(wchar_t));
      const std::string satirlar = dar(ham);
      size_t bas = satirlar.find("\r\n");  // after the status line
      // For "HTTP/1.1 200 OK", "A: b" and the closing blank line, bas goes from 15 to 17 and son
      // is 21, which gives "A" and "b". The blank line has no colon and adds nothing, and the loop
      // ends at the end of the text.
      while (bas != std::string::npos && bas + 2 < satirlar.size()) {
        bas += 2;
        const size_t son = satirlar.find("\r\n", bas);
        const std::string satir =
            satirlar.substr(bas, son == std::string::npos ? std::string::npos : son - bas);
        if (const size_t iki = satir.find(':'); iki != std::string::npos) {
          size_t d = iki + 1;
          while (d < satir.size() && satir[d] == ' ') ++d;
          b.basliklar.emplace_back(satir.substr(0, iki), satir.substr(d));
        }
        bas = son;
      }
    }
  }
}

akis::~akis() = default;

long akis::durum() const { return ic_->durum; }
const http_basliklari& akis::basliklar() const { return ic_->basliklar; }

bool akis::oku(std::string& parca) {
  ic& b = *ic_;
  if (b.bitti) return false;
  DWORD hazir = 0;
  // Blocks until some bytes are there or the body is over; 0 means over, and bitti spares later
  // calls from asking again.
  if (!::WinHttpQueryDataAvailable(b.istek.get(), &hazir)) basarisiz("yanıt okunamadı");
  if (hazir == 0) {
    b.bitti = true;
    return false;
  }
  parca.resize(hazir);
  DWORD okunan = 0;
  if (!::WinHttpReadData(b.istek.get(), parca.data(), hazir, &okunan)) basarisiz("yanıt okunamadı");
  // Fewer bytes than announced may arrive, so the unused tail is cut off.
  parca.resize(okunan);
  if (okunan == 0) b.bitti = true;
  return okunan > 0;
}

// The time limit is not used here: the call blocks like the one above, up to the receive timeout,
// and so does not return true with an empty parca.
bool akis::oku(std::string& parca, std::chrono::milliseconds) { return oku(parca); }

}  // namespace platform

// The Windows bodies of platform/, run under Wine: console lines through a
// pipe, the environment, the server socket's options and Winsock errors,
// and the HTTPS client's refusals.
#include <gtest/gtest.h>
// The certificate store needs Windows' types first.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on
#include <winsock2.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/hata.hpp"
#include "platform/https-winhttp_ic.hpp"
#include "platform/https.hpp"
#include "platform/konsol.hpp"
#include "platform/soket.hpp"
#include "platform/surec.hpp"
#include "platform/tarayici_konumu.hpp"

namespace platform {
namespace {

// One of our standard handles replaced by the writing or reading end of a
// fresh pipe while the object lives.
class boruya_yonlendir {
 public:
  explicit boruya_yonlendir(DWORD hangi) : hangi_(hangi), eski_(::GetStdHandle(hangi)) {
    SECURITY_ATTRIBUTES g{sizeof g, nullptr, FALSE};
    EXPECT_TRUE(::CreatePipe(&okuma_, &yazma_, &g, 1 << 16));
    ::SetStdHandle(hangi_, hangi_ == STD_INPUT_HANDLE ? okuma_ : yazma_);
  }
  ~boruya_yonlendir() {
    geri_ver();
    if (okuma_ != nullptr) ::CloseHandle(okuma_);
    if (yazma_ != nullptr) ::CloseHandle(yazma_);
  }
  boruya_yonlendir(const boruya_yonlendir&) = delete;
  boruya_yonlendir& operator=(const boruya_yonlendir&) = delete;

  void geri_ver() { ::SetStdHandle(hangi_, eski_); }

  // What was written, once the writing end is closed.
  std::string okunan() {
    geri_ver();
    ::CloseHandle(yazma_);
    yazma_ = nullptr;
    std::string s;
    char tampon[4096];
    DWORD n = 0;
    while (::ReadFile(okuma_, tampon, sizeof tampon, &n, nullptr) && n > 0) s.append(tampon, n);
    return s;
  }

  // Puts `veri` into the pipe and closes it, so that a reader meets its end.
  void yaz_ve_kapat(const std::string& veri) {
    DWORD n = 0;
    EXPECT_TRUE(::WriteFile(yazma_, veri.data(), static_cast<DWORD>(veri.size()), &n, nullptr));
    ::CloseHandle(yazma_);
    yazma_ = nullptr;
  }

 private:
  DWORD hangi_;
  HANDLE eski_;
  HANDLE okuma_ = nullptr;
  HANDLE yazma_ = nullptr;
};

const std::string TURKCE = "Çıkmak için ENTER tuşuna basınız... ğüşöçİı";

TEST(platform_win32_konsol, satirlar_utf8_ve_crlf_ile_bir_kerede_gider) {
  {
    boruya_yonlendir cikti(STD_OUTPUT_HANDLE);
    satir_yaz(TURKCE);
    satir_yaz("");
    EXPECT_EQ(cikti.okunan(), TURKCE + "\r\n\r\n");
  }
  {
    boruya_yonlendir hata_akisi(STD_ERROR_HANDLE);
    hata_satiri_yaz("Tür: platform::hata");
    EXPECT_EQ(hata_akisi.okunan(), "Tür: platform::hata\r\n");
  }
  EXPECT_EQ(::GetConsoleOutputCP() == CP_UTF8 || ::GetConsoleWindow() == nullptr, true);
}

TEST(platform_win32_konsol, enter_beklemesi_satir_sonunda_ve_girdinin_sonunda_biter) {
  struct durum {
    std::string girdi;
    bool beklenen;
  } durumlar[] = {{"\r\n", true}, {"ne olursa\r\nkalan", true}, {"yarım", true}, {"", false}};
  for (const auto& d : durumlar) {
    boruya_yonlendir girdi(STD_INPUT_HANDLE);
    girdi.yaz_ve_kapat(d.girdi);
    EXPECT_EQ(satir_oku(), d.beklenen) << d.girdi;
  }
}

TEST(platform_win32_surec, ortam_degiskeni_turkce_harflerle_ayarlanir) {
  ortam_degiskeni_ayarla("DORVEK_DENEME_KLASORU", "C:\\Users\\Şükrü\\AppData");
  wchar_t deger[256] = {};
  ASSERT_GT(::GetEnvironmentVariableW(L"DORVEK_DENEME_KLASORU", deger, 256), 0u);
  EXPECT_EQ(std::wstring(deger), L"C:\\Users\\\u015E\u00FCkr\u00FC\\AppData");
}

// The packaged build only, and a rep without it is told where it goes.
TEST(platform_win32_tarayici, yalnizca_paketteki_aranir_ve_yoklugu_klasoru_anlatir) {
  EXPECT_EQ(tarayici_bul("C:\\DORVEK"), std::filesystem::path("C:\\DORVEK") / "chrome-win64" / "chrome.exe");
  const std::string ogut = tarayici_kurulum_ogudu();
  for (const char* parca : {"chrome-win64", "dorvek.exe", "OKUBENI.txt"}) {
    EXPECT_NE(ogut.find(parca), std::string::npos) << parca;
  }
}

TEST(platform_win32_surec, kaynak_klasoru_calisan_programin) {
  const std::filesystem::path klasor = kaynak_klasoru();
  EXPECT_TRUE(std::filesystem::exists(klasor / "platform_win32_test.exe")) << klasor;
}

// A Winsock socket that closes with the object.
struct soket {
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ~soket() {
    if (s != INVALID_SOCKET) ::closesocket(s);
  }
};

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<u_short>(port));
  return a;
}

class platform_win32_soket : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA veri;
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &veri), 0);
  }
  void TearDown() override { ::WSACleanup(); }
};

// SO_REUSEADDR on Windows would let another program take the port even
// from under a listening server: with our options it cannot, whatever
// options it uses itself, and the error is Winsock's.
TEST_F(platform_win32_soket, tutulan_portu_baska_soket_alamaz_ve_hata_winsockunkidir) {
  soket bizim;
  ASSERT_NE(bizim.s, INVALID_SOCKET);
  dinleme_soketini_ayarla(static_cast<soket_numarasi>(bizim.s));
  DWORD bayraklar = 0;
  ASSERT_TRUE(::GetHandleInformation(reinterpret_cast<HANDLE>(bizim.s), &bayraklar));
  EXPECT_EQ(bayraklar & HANDLE_FLAG_INHERIT, 0u) << "dinleyen soket çocuklara geçmemeli";
  sockaddr_in a = loopback(0);
  ASSERT_EQ(::bind(bizim.s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int uzunluk = sizeof a;
  ASSERT_EQ(::getsockname(bizim.s, reinterpret_cast<sockaddr*>(&a), &uzunluk), 0);
  ASSERT_EQ(::listen(bizim.s, 8), 0);
  const int port = ntohs(a.sin_port);

  for (bool yeniden_kullan : {false, true}) {
    soket baska;
    if (yeniden_kullan) {
      BOOL evet = TRUE;
      ::setsockopt(baska.s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&evet), sizeof evet);
    }
    soket_hatasini_unut();
    EXPECT_EQ(soket_hatasi(), "");
    sockaddr_in b = loopback(port);
    EXPECT_NE(::bind(baska.s, reinterpret_cast<sockaddr*>(&b), sizeof b), 0)
        << "SO_REUSEADDR: " << yeniden_kullan;
    const int kod = ::WSAGetLastError();
    EXPECT_TRUE(kod == WSAEADDRINUSE || kod == WSAEACCES) << kod;
    EXPECT_NE(soket_hatasi().find("(" + std::to_string(kod) + ")"), std::string::npos) << soket_hatasi();
  }
}

TEST(platform_win32_https, adi_winhttp_ve_https_olmayan_adres_reddedilir) {
  EXPECT_NO_THROW(internet_modulunu_hazirla());
  EXPECT_EQ(internet_modulu_adi().rfind("WinHTTP", 0), 0u) << internet_modulu_adi();
  for (const char* adres : {"http://127.0.0.1:9/", "ftp://127.0.0.1/", "127.0.0.1/api", ""}) {
    try {
      https_getir(adres);
      ADD_FAILURE() << adres;
    } catch (const hata& h) {
      EXPECT_NE(std::string(h.what()).find("yalnızca https"), std::string::npos) << h.what();
    }
  }
  https_secenekleri s;
  s.ca_dosyasi = "C:\\ca.pem";
  EXPECT_THROW(https_getir("https://127.0.0.1:9/", s), hata);
}

// The client follows redirects itself, so it resolves their Location the
// way a browser would.
TEST(HttpsWin32Test, YonlendirmeHedefiTarayicininKuralinca) {
  struct durum {
    const char* taban;
    const char* konum;
    const char* beklenen;
  } durumlar[] = {
      {"https://a.example/x/y?q=1", "https://b.example/z", "https://b.example/z"},
      {"https://a.example/x/y?q=1", "http://a.example/", "http://a.example/"},
      {"https://a.example/x/y?q=1", "//c.example/p", "https://c.example/p"},
      {"https://a.example:8443/x/y?q=1", "/kok?k=2", "https://a.example:8443/kok?k=2"},
      {"https://a.example/x/y?q=1", "z", "https://a.example/x/z"},
      {"https://a.example/x/", "z?k=2", "https://a.example/x/z?k=2"},
      {"https://a.example", "z", "https://a.example/z"},
      {"https://a.example?q=/a/b", "z", "https://a.example/z"},
      {"https://a.example?q=/a/b", "/kok", "https://a.example/kok"},
      {"https://a.example/x#/p/q", "z", "https://a.example/z"},
  };
  for (const auto& d : durumlar) {
    EXPECT_EQ(yonlendirme_hedefi(d.taban, d.konum), d.beklenen) << d.taban << " + " << d.konum;
  }
}

// Nothing listens: refused at once. (A listener that never answers is not
// tried: Wine's WinHTTP waits in such a TLS handshake without its time-outs,
// which Windows' applies.)
TEST_F(platform_win32_soket, https_reddedilen_baglantida_hata_verir) {
  soket kapali;
  sockaddr_in a = loopback(0);
  ASSERT_EQ(::bind(kapali.s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int uzunluk = sizeof a;
  ASSERT_EQ(::getsockname(kapali.s, reinterpret_cast<sockaddr*>(&a), &uzunluk), 0);
  EXPECT_THROW(https_getir("https://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/"), hata);
}

// Against a real HTTPS server on loopback (Python's, started by
// scripts/test-windows: the cross build has no TLS library to serve with),
// whose certificate authority this test adds to the user's root store of
// the Wine prefix. The certificate names localhost alone, so 127.0.0.1
// must fail its check.
class HttpsSunucuWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* port = std::getenv("DORVEK_HTTPS_DENEME_PORTU");
    const char* ca = std::getenv("DORVEK_HTTPS_DENEME_CA");
    if (port == nullptr || ca == nullptr)
      GTEST_SKIP() << "deneme sunucusu yok (scripts/test-windows başlatır)";
    port_ = port;
    std::ifstream dosya(ca);
    std::stringstream pem;
    pem << dosya.rdbuf();
    const std::string metin = pem.str();
    DWORD boyut = 0;
    ASSERT_TRUE(::CryptStringToBinaryA(metin.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &boyut, nullptr,
                                       nullptr));
    std::string der(boyut, '\0');
    ASSERT_TRUE(::CryptStringToBinaryA(metin.c_str(), 0, CRYPT_STRING_BASE64HEADER,
                                       reinterpret_cast<BYTE*>(der.data()), &boyut, nullptr, nullptr));
    HCERTSTORE kok = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    ASSERT_NE(kok, nullptr);
    const BOOL eklendi =
        ::CertAddEncodedCertificateToStore(kok, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                           boyut, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    ::CertCloseStore(kok, 0);
    ASSERT_TRUE(eklendi);
  }

  std::string adres(const std::string& yol, const char* sunucu = "localhost") const {
    return std::string("https://") + sunucu + ":" + port_ + yol;
  }

  std::string port_;
};

TEST_F(HttpsSunucuWin32Test, YanitYonlendirmeVeSinirlar) {
  struct durum {
    const char* yol;
    bool basarili;
    long kod;
    std::size_t boyut;  // of the body, when it succeeds
  } durumlar[] = {
      {"/belge", true, 200, 18},
      {"/yok", true, 404, 3},
      {"/yonlendir/3", true, 200, 18},
      // /yonlendir/N answers with N+1 redirects: ten are followed, as on
      // Linux, and the eleventh fails.
      {"/yonlendir/9", true, 200, 18},
      {"/yonlendir/10", false, 0, 0},
      {"/http", false, 0, 0},
      {"/govde/65536/uzunluklu", true, 200, EN_BUYUK_GOVDE},
      {"/govde/65536/parcali", true, 200, EN_BUYUK_GOVDE},
      {"/govde/65537/uzunluklu", false, 0, 0},
      {"/govde/65537/parcali", false, 0, 0},
      {"/govde/655360/parcali", false, 0, 0},
  };
  for (const auto& d : durumlar) {
    try {
      const https_yaniti y = https_getir(adres(d.yol));
      EXPECT_TRUE(d.basarili) << d.yol;
      EXPECT_EQ(y.durum_kodu, d.kod) << d.yol;
      EXPECT_EQ(y.govde.size(), d.boyut) << d.yol;
      if (d.boyut == 18) {
        EXPECT_EQ(y.govde, R"({"version": "2.0"})") << d.yol;
      }
    } catch (const hata& h) {
      EXPECT_FALSE(d.basarili) << d.yol << ": " << h.what();
    }
  }
}

TEST_F(HttpsSunucuWin32Test, SertifikaAdiTutmazsaReddedilirKendiBasligimizYok) {
  EXPECT_THROW(https_getir(adres("/belge", "127.0.0.1")), hata);
  const https_yaniti y = https_getir(adres("/basliklar"));
  EXPECT_EQ(y.govde.find("user-agent"), std::string::npos) << y.govde;
  EXPECT_EQ(y.govde.find("referer"), std::string::npos) << y.govde;
}

}  // namespace
}  // namespace platform

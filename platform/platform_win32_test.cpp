// The Windows bodies of platform/, run under Wine: console lines through a
// pipe, the environment, the server socket's options and Winsock errors,
// and the HTTPS client's refusals.
#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/hata.hpp"
#include "platform/https.hpp"
#include "platform/konsol.hpp"
#include "platform/soket.hpp"
#include "platform/surec.hpp"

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

}  // namespace
}  // namespace platform

// The child-process layer against a stand-in browser of our own
// (test_destek/vekil_tarayici.cpp), on Linux and, cross-built, under Wine.

#include "platform/alt_surec.hpp"

#ifdef _WIN32
#include <windows.h>

// Needs windows.h first.
#include <aclapi.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "platform/gecici_klasor.hpp"
#include "platform/hata.hpp"
#include "platform/yol.hpp"
#ifdef _WIN32
#include "platform/metin-win32.hpp"
#endif

namespace {

using json = nlohmann::json;
using platform::alt_surec;
using platform::boru_durumu;
using saat = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::filesystem::path vekil_yolu() { return platform::metinden_yol(DORVEK_VEKIL_TARAYICI); }

// A folder of the test's own, removed with what is in it.
struct klasor {
  std::filesystem::path yol;
  explicit klasor(const std::string& onek) : yol(platform::gecici_klasor_olustur(onek)) {}
  ~klasor() {
    std::error_code ec;
    std::filesystem::remove_all(yol, ec);
  }
};

// Sends one command and returns the answer, which must come within 10 s.
json sor(alt_surec& s, int id, const std::string& yontem = "Browser.getVersion") {
  auto son = saat::now() + 10s;
  json komut = {{"id", id}, {"method", yontem}};
  EXPECT_EQ(s.yaz(komut.dump() + '\0', son), boru_durumu::tamam);
  std::string gelen;
  while (gelen.find('\0') == std::string::npos) {
    boru_durumu d = s.oku(gelen, son);
    if (d != boru_durumu::tamam) {
      ADD_FAILURE() << "no answer: " << static_cast<int>(d);
      return nullptr;
    }
  }
  EXPECT_EQ(gelen.find('\0'), gelen.size() - 1) << "an answer to a command that was never sent";
  return json::parse(gelen.substr(0, gelen.find('\0')));
}

// Whether the process `kimlik` has ended (or ends within `bekleme`). A
// zombie has ended.
bool bitti_mi(long kimlik, std::chrono::milliseconds bekleme) {
#ifdef _WIN32
  HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(kimlik));
  if (h == nullptr) return true;  // no such process any more
  DWORD r = ::WaitForSingleObject(h, static_cast<DWORD>(bekleme.count()));
  ::CloseHandle(h);
  return r == WAIT_OBJECT_0;
#else
  auto son = saat::now() + bekleme;
  for (;;) {
    std::ifstream stat("/proc/" + std::to_string(kimlik) + "/stat");
    std::string satir;
    if (!std::getline(stat, satir)) return true;
    auto kapanis = satir.rfind(')');
    if (kapanis != std::string::npos && kapanis + 2 < satir.size() && satir[kapanis + 2] == 'Z') return true;
    if (saat::now() >= son) return false;
    std::this_thread::sleep_for(10ms);
  }
#endif
}

// Ends a process that a failed test may have left behind.
void zorla_bitir(long kimlik) {
#ifdef _WIN32
  HANDLE h = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(kimlik));
  if (h != nullptr) {
    ::TerminateProcess(h, 1);
    ::CloseHandle(h);
  }
#else
  ::kill(static_cast<pid_t>(kimlik), SIGKILL);
#endif
}

#ifdef _WIN32
constexpr bool WINDOWS = true;
constexpr const char* GECICI_DEGISKENLER[] = {"TEMP", "TMP"};
#else
constexpr bool WINDOWS = false;
constexpr const char* GECICI_DEGISKENLER[] = {"TMPDIR"};
#endif

TEST(alt_surec, komutlari_sirayla_yanitlar_ve_kendi_kimligini_gorur) {
  alt_surec s(vekil_yolu(), {});
  ASSERT_GT(s.kimlik(), 0);
  json ilk = sor(s, 1);
  json ikinci = sor(s, 2, "Target.getTargets");
  EXPECT_EQ(ilk["id"], 1);
  EXPECT_EQ(ilk["result"]["method"], "Browser.getVersion");
  EXPECT_EQ(ikinci["id"], 2);
  EXPECT_EQ(ikinci["result"]["method"], "Target.getTargets");
  EXPECT_EQ(ilk["result"]["kimlik"], s.kimlik());

  // Two commands in one write are two answers.
  auto son = saat::now() + 10s;
  ASSERT_EQ(s.yaz(std::string("{\"id\":3}") + '\0' + "{\"id\":4}" + '\0', son), boru_durumu::tamam);
  std::string gelen;
  while (std::count(gelen.begin(), gelen.end(), '\0') < 2) ASSERT_EQ(s.oku(gelen, son), boru_durumu::tamam);
  EXPECT_EQ(json::parse(gelen.substr(0, gelen.find('\0')))["id"], 3);
}

TEST(alt_surec, argumanlar_verildigi_gibi_ulasir) {
  // What a command line could mangle: blanks, quotes, backslashes before
  // quotes and at the end, Turkish letters, and the empty argument.
  const std::vector<std::string> argumanlar = {
      "--sade",
      "iki kelime",
      "",
      "tırnak\"içinde",
      "\"",
      "\\\"",
      "sonda ters bölü\\",
      "sonda iki\\\\",
      "C:\\Program Files\\chrome-win64\\chrome.exe",
      "a\\\\\"b",
      "sekme\tile",
      "--user-data-dir=C:\\Users\\Şükrü\\AppData\\Local\\Temp\\dorvek-ğüşiöçĞÜŞİÖÇ",
      "\\\\sunucu\\paylaşım\\",
  };
  alt_surec s(vekil_yolu(), argumanlar);
  json cevap = sor(s, 1);
  std::vector<std::string> gelen = cevap["result"]["argv"];
  ASSERT_EQ(gelen.size(), argumanlar.size() + 1);
  EXPECT_EQ(platform::metinden_yol(gelen[0]), vekil_yolu());
  for (size_t i = 0; i < argumanlar.size(); ++i) EXPECT_EQ(gelen[i + 1], argumanlar[i]) << "argument " << i;
}

TEST(alt_surec, turkce_harfli_ve_bosluklu_klasordeki_program_baslar) {
  // As chrome-win64 unpacked under C:\Users\Şükrü Öğüt would be.
  klasor k("dorvek-test-");
  auto klasor_yolu = k.yol / platform::metinden_yol("Şükrü Öğüt");
  std::filesystem::create_directory(klasor_yolu);
  auto kopya = klasor_yolu / platform::metinden_yol("vekil tarayıcı" + vekil_yolu().extension().string());
  std::filesystem::copy_file(vekil_yolu(), kopya);
  alt_surec s(kopya, {"--sade"});
  json cevap = sor(s, 1);
  ASSERT_EQ(cevap["result"]["argv"].size(), 2u);
  EXPECT_EQ(cevap["result"]["argv"][0], platform::yol_metni(kopya));
}

TEST(alt_surec, gecici_klasor_verilen_ya_da_bizimkidir) {
  klasor k("dorvek-Şükrü-");
  std::string beklenen = platform::yol_metni(k.yol);
  ASSERT_NE(beklenen.find("Şükrü"), std::string::npos);
  alt_surec verilen(vekil_yolu(), {}, k.yol);
  alt_surec miras(vekil_yolu(), {});
  json v = sor(verilen, 1)["result"]["gecici"];
  json m = sor(miras, 1)["result"]["gecici"];
  for (const char* ad : GECICI_DEGISKENLER) {
    EXPECT_EQ(v[ad], beklenen) << ad;
    const char* bizim = std::getenv(ad);
    if (bizim != nullptr &&
        std::string(bizim).find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/\\:._-~ ") == std::string::npos) {
      EXPECT_EQ(m[ad], bizim)
          << ad;  // ours, untouched (compared only where getenv's code page cannot differ)
    }
    EXPECT_NE(m[ad], beklenen) << ad;
  }
}

// A pipe whose writing end this process could hand to a child by accident
// (inheritable, not close-on-exec), as a server's accepted socket would be.
// Whether the child holds the writing end shows in the reading end: it ends
// at once only when nobody but us ever had it.
class vasiyet_borusu {
 public:
  vasiyet_borusu() {
#ifdef _WIN32
    SECURITY_ATTRIBUTES miras{sizeof miras, nullptr, TRUE};
    EXPECT_TRUE(::CreatePipe(&okur_, &yazar_, &miras, 0));
#else
    int uc[2];
    EXPECT_EQ(::pipe(uc), 0);
    okur_ = uc[0];
    yazar_ = uc[1];
#endif
  }
  ~vasiyet_borusu() {
    yazari_kapat();
#ifdef _WIN32
    ::CloseHandle(okur_);
#else
    ::close(okur_);
#endif
  }
  void yazari_kapat() {
#ifdef _WIN32
    if (yazar_ != nullptr) ::CloseHandle(yazar_);
    yazar_ = nullptr;
#else
    if (yazar_ >= 0) ::close(yazar_);
    yazar_ = -1;
#endif
  }
  // Whether the reading end reports its end of file.
  bool sonu_geldi_mi() {
    char c;
#ifdef _WIN32
    // A blocking read would wait for the child: look without reading.
    DWORD bekleyen = 0;
    return !::PeekNamedPipe(okur_, &c, 1, nullptr, &bekleyen, nullptr) &&
           ::GetLastError() == ERROR_BROKEN_PIPE;
#else
    pollfd p{okur_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && ::read(okur_, &c, 1) == 0;
#endif
  }

 private:
#ifdef _WIN32
  HANDLE okur_ = nullptr;
  HANDLE yazar_ = nullptr;
#else
  int okur_ = -1;
  int yazar_ = -1;
#endif
};

TEST(alt_surec, cocuk_borularindan_baska_hicbir_sey_devralmaz) {
  vasiyet_borusu boru;
  alt_surec s(vekil_yolu(), {});
  sor(s, 1);  // it runs
  boru.yazari_kapat();
  EXPECT_TRUE(boru.sonu_geldi_mi()) << "the child holds a handle of ours";
}

// What the child writes to its standard error goes to the file given, made
// anew, and nowhere else of ours.
TEST(alt_surec, hata_ciktisi_verilen_dosyaya_gider) {
  klasor k("dorvek-test-Şükrü ");
  const std::filesystem::path dosya = k.yol / "hata çıktısı.txt";
  std::ofstream(dosya) << "eski içerik\n";
  {
    vasiyet_borusu boru;
    alt_surec s(vekil_yolu(), {"--hata-yaz"}, {}, dosya);
    sor(s, 1);  // it runs, and has written its line
    boru.yazari_kapat();
    EXPECT_TRUE(boru.sonu_geldi_mi()) << "the child holds a handle of ours";
    s.sonlandir(0ms);
  }
  std::ifstream f(dosya, std::ios::binary);
  const std::string icerik((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(icerik.substr(0, icerik.find_first_of("\r\n")), "vekil_tarayici: hata çıktısı ğüşİ");
  EXPECT_EQ(icerik.find("eski"), std::string::npos);

  // A file that cannot be made is the start's failure, named.
  try {
    alt_surec s(vekil_yolu(), {}, {}, k.yol / "yok" / "dosya.txt");
    ADD_FAILURE() << "started";
  } catch (const platform::hata& h) {
    EXPECT_NE(std::string(h.what()).find("hata çıktısı dosyası açılamadı"), std::string::npos) << h.what();
  }
}

TEST(alt_surec, olmayan_program_hatada_adiyla_anilir) {
  klasor k("dorvek-test-");
  auto yok = k.yol / "yok-tarayıcı.exe";
  try {
    alt_surec s(yok, {});
    FAIL() << "started a missing program";
  } catch (const platform::hata& h) {
    std::string mesaj = h.what();
    EXPECT_NE(mesaj.find(platform::yol_metni(yok)), std::string::npos) << mesaj;
    EXPECT_NE(mesaj.find("dosya yok"), std::string::npos) << mesaj;
  }
}

TEST(alt_surec, sessiz_cocukta_son_anda_zaman_asimi_olur_ve_hicbir_sey_kaybolmaz) {
  alt_surec s(vekil_yolu(), {"--asil"});
  ASSERT_EQ(s.yaz(std::string("{\"id\":1}") + '\0', saat::now() + 10s), boru_durumu::tamam);
  std::string gelen;
  auto once = saat::now();
  EXPECT_EQ(s.oku(gelen, once + 300ms), boru_durumu::zaman_asimi);
  auto gecen = saat::now() - once;
  EXPECT_GE(gecen, 300ms);
  EXPECT_LT(gecen, 5s);
  EXPECT_TRUE(gelen.empty());
  EXPECT_EQ(s.oku(gelen, saat::now()), boru_durumu::zaman_asimi);  // a deadline already past
}

TEST(alt_surec, okumayan_cocuga_yazma_son_anla_sinirlidir) {
  alt_surec s(vekil_yolu(), {"--hic-okuma"});
  std::string cok(8 << 20, 'x');
  auto once = saat::now();
  EXPECT_EQ(s.yaz(cok, once + 300ms), boru_durumu::zaman_asimi);
  EXPECT_LT(saat::now() - once, 5s);
}

TEST(alt_surec, olen_cocuk_fark_edilir_ve_toplanir) {
  alt_surec s(vekil_yolu(), {"--ilk-mesajda-ol"});
  int kimlik = s.kimlik();
  ASSERT_EQ(s.yaz(std::string("{\"id\":1}") + '\0', saat::now() + 10s), boru_durumu::tamam);
  std::string gelen;
  auto once = saat::now();
  EXPECT_EQ(s.oku(gelen, once + 20s), boru_durumu::kapandi);
  EXPECT_LT(saat::now() - once, 5s);
  EXPECT_TRUE(s.bitmesini_bekle(saat::now() + 10s));
  EXPECT_EQ(s.kimlik(), -1);
  EXPECT_TRUE(bitti_mi(kimlik, 0ms));
  // Once it has gone, every pipe operation says so at once.
  EXPECT_EQ(s.yaz("{}", saat::now() + 10s), boru_durumu::kapandi);
  once = saat::now();
  EXPECT_EQ(s.oku(gelen, saat::now() + 10s), boru_durumu::kapandi);
  EXPECT_LT(saat::now() - once, 2s);
}

TEST(alt_surec, olen_cocuk_yardimcisi_borulari_tutarken_de_fark_edilir) {
  // As a browser's helper can outlive it for a moment: the pipes stay open,
  // so only the child's own end tells.
  alt_surec s(vekil_yolu(), {"--torunla-ol"});
  long torun = sor(s, 1)["result"]["torun"];
  ASSERT_GT(torun, 0);
  ASSERT_EQ(s.yaz(std::string("{\"id\":2}") + '\0', saat::now() + 10s), boru_durumu::tamam);
  std::string gelen;
  auto once = saat::now();
  EXPECT_EQ(s.oku(gelen, once + 20s), boru_durumu::kapandi);
  EXPECT_LT(saat::now() - once, 5s);
  EXPECT_FALSE(bitti_mi(torun, 0ms)) << "the helper should still hold the pipes";
  s.sonlandir(0ms);
  zorla_bitir(torun);
}

TEST(alt_surec, sonlandirma_once_borulari_kapatir_boylece_uysal_cocuk_sure_icinde_biter) {
  // The stand-in, like Chromium, ends by itself at the end of its pipe: the
  // grace is not waited out.
  alt_surec s(vekil_yolu(), {"--asil"});
  int kimlik = s.kimlik();
  auto once = saat::now();
  s.sonlandir(20s);
  EXPECT_LT(saat::now() - once, 10s);
  EXPECT_EQ(s.kimlik(), -1);
  EXPECT_TRUE(bitti_mi(kimlik, 0ms));
}

TEST(alt_surec, inatci_cocuk_sure_dolunca_zorla_bitirilir) {
  alt_surec s(vekil_yolu(), {"", "--inatci"});
  int kimlik = s.kimlik();
  sor(s, 1);
  auto once = saat::now();
  s.sonlandir(300ms);
  EXPECT_GE(saat::now() - once, 300ms);
  EXPECT_EQ(s.kimlik(), -1);
  EXPECT_TRUE(bitti_mi(kimlik, 0ms));
  s.sonlandir(300ms);  // idempotent
}

TEST(alt_surec, sonlandirma_windowsta_cocugun_baslattiklarini_da_bitirir) {
  alt_surec s(vekil_yolu(), {"--torun-baslat"});
  json cevap = sor(s, 1);
  long torun = cevap["result"]["torun"];
  ASSERT_GT(torun, 0);
  EXPECT_FALSE(bitti_mi(torun, 0ms));
  s.sonlandir(0ms);
  // On Linux a browser's helpers end by themselves when it ends; only the
  // job object on Windows ends them for us.
  if (WINDOWS) {
    EXPECT_TRUE(bitti_mi(torun, 5s));
  }
  zorla_bitir(torun);
}

TEST(alt_surec, hemen_biten_programdan_geriye_hicbir_sey_kalmaz) {
  alt_surec yardimci(platform::metinden_yol(DORVEK_ALT_SUREC_YARDIMCI), {});
  std::string gelen;
  auto son = saat::now() + 30s;
  while (gelen.find('\0') == std::string::npos) {
    ASSERT_EQ(yardimci.oku(gelen, son), boru_durumu::tamam) << gelen;
  }
  json cevap = json::parse(gelen.substr(0, gelen.find('\0')));
  long vekil = cevap["result"]["kimlik"];
  long torun = cevap["result"]["torun"];
  ASSERT_GT(vekil, 0);
  ASSERT_GT(torun, 0);
  EXPECT_TRUE(yardimci.bitmesini_bekle(saat::now() + 10s));
  EXPECT_TRUE(bitti_mi(vekil, 5s));
  if (WINDOWS) {
    EXPECT_TRUE(bitti_mi(torun, 5s));
  }
  zorla_bitir(vekil);
  zorla_bitir(torun);
}

TEST(alt_surec_gecici_klasor, yeni_klasor_ozel_ve_sistemin_klasorunun_altindadir) {
  klasor a("dorvek-ğüşıöç-");
  klasor b("dorvek-ğüşıöç-");
  EXPECT_NE(a.yol, b.yol);
  for (const auto& k : {a.yol, b.yol}) {
    EXPECT_EQ(k.parent_path(), platform::sistem_gecici_klasoru());
    EXPECT_EQ(platform::yol_metni(k.filename()).rfind("dorvek-ğüşıöç-", 0), 0u) << platform::yol_metni(k);
    EXPECT_TRUE(std::filesystem::is_directory(k));
    EXPECT_TRUE(std::filesystem::is_empty(k));
  }
  std::ofstream(a.yol / "deneme.txt") << "yazılabilir";
  EXPECT_TRUE(std::filesystem::exists(a.yol / "deneme.txt"));
}

// Sets the variables that name this user's temporary folder, and puts the
// old values back at the end.
class gecici_ortam {
 public:
  explicit gecici_ortam(const std::filesystem::path& klasor) {
    for (const char* ad : GECICI_DEGISKENLER) {
      const char* eski = std::getenv(ad);
      eskiler_.emplace_back(ad, eski ? std::optional<std::string>(eski) : std::nullopt);
#ifdef _WIN32
      ::SetEnvironmentVariableW(platform::genis(ad).c_str(), klasor.c_str());
#else
      ::setenv(ad, klasor.c_str(), 1);
#endif
    }
  }
  ~gecici_ortam() {
    for (const auto& [ad, eski] : eskiler_) {
#ifdef _WIN32
      // getenv's copy is in the ANSI code page; the tests' own values are
      // ASCII, so it is good enough to put back.
      ::SetEnvironmentVariableA(ad.c_str(), eski ? eski->c_str() : nullptr);
#else
      if (eski) {
        ::setenv(ad.c_str(), eski->c_str(), 1);
      } else {
        ::unsetenv(ad.c_str());
      }
#endif
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> eskiler_;
};

TEST(alt_surec_gecici_klasor, kullanicinin_turkce_harfli_klasoru_kullanilir_ve_aktarilir) {
  // As C:\Users\Şükrü\AppData\Local\Temp would be.
  klasor profil("dorvek-");
  std::filesystem::path kullanici = profil.yol / platform::metinden_yol("Şükrü Öğüt");
  std::filesystem::create_directory(kullanici);
  gecici_ortam ortam(kullanici);
  EXPECT_EQ(platform::sistem_gecici_klasoru(), kullanici);
  klasor yeni("dorvek-tarayici-");
  EXPECT_EQ(yeni.yol.parent_path(), kullanici);
  alt_surec s(vekil_yolu(), {}, yeni.yol);
  json g = sor(s, 1)["result"]["gecici"];
  for (const char* ad : GECICI_DEGISKENLER) EXPECT_EQ(g[ad], platform::yol_metni(yeni.yol)) << ad;
}

TEST(alt_surec_gecici_klasor, yalnizca_bu_kullanici_girebilir) {
  klasor a("dorvek-test-");
#ifdef _WIN32
  // Wine makes up an access list from the Unix mode bits and keeps none of
  // its own.
  if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
    GTEST_SKIP() << "Wine keeps no access list on files";
  }
  // Only this user, and nothing passed down from the folder above.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR tanim = nullptr;
  ASSERT_EQ(::GetNamedSecurityInfoW(a.yol.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &tanim),
            ERROR_SUCCESS);
  SECURITY_DESCRIPTOR_CONTROL denetim = 0;
  DWORD surum = 0;
  ASSERT_TRUE(::GetSecurityDescriptorControl(tanim, &denetim, &surum));
  EXPECT_TRUE(denetim & SE_DACL_PROTECTED);
  ASSERT_NE(dacl, nullptr);
  ASSERT_EQ(dacl->AceCount, 1);
  void* ace = nullptr;
  ASSERT_TRUE(::GetAce(dacl, 0, &ace));
  auto* izin = static_cast<ACCESS_ALLOWED_ACE*>(ace);
  EXPECT_EQ(izin->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  HANDLE jeton = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &jeton));
  char bellek[256];
  DWORD boyut = 0;
  ASSERT_TRUE(::GetTokenInformation(jeton, TokenUser, bellek, sizeof bellek, &boyut));
  ::CloseHandle(jeton);
  EXPECT_TRUE(::EqualSid(&izin->SidStart, reinterpret_cast<TOKEN_USER*>(bellek)->User.Sid));
  ::LocalFree(tanim);
#else
  struct stat st {};
  ASSERT_EQ(::stat(a.yol.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
#endif
}

}  // namespace

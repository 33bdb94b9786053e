// The child process on Windows.
//
// Chromium takes its DevTools pipe on the C runtime's descriptors 3 and 4.
// Windows has no numbered descriptors of its own: a parent hands them over in
// the block that the C runtime reads at start-up from
// STARTUPINFOW.lpReserved2 (an int count, that many flag bytes, that many
// handles), which only works for handles the child inherits. So the handles
// are inheritable and bInheritHandles is TRUE, and a handle list
// (PROC_THREAD_ATTRIBUTE_HANDLE_LIST) keeps every other inheritable handle of
// this process (an accepted socket, a console) out of the child.
//
// The child starts suspended and runs only once it sits in a job object that
// kills everything in it when its last handle closes. This process holds
// that handle alone, so the child and every process it starts end with this
// program, however this program ends.
//
// Our ends of the pipes are named pipes opened for overlapped I/O (anonymous
// pipes cannot do it): every read and write waits on its completion and on
// the process handle together, so that a deadline bounds it and a child that
// has died is noticed at once, even when a process of its own still holds
// the pipe. A read that runs out of time stays pending into the next call,
// so no byte that arrives in between is lost.

#include <windows.h>

// These need windows.h first.
#include <bcrypt.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "platform/alt_surec.hpp"
#include "platform/hata.hpp"
#include "platform/metin-win32.hpp"
#include "platform/windows_hatasi-win32.hpp"
#include "platform/yol.hpp"

namespace platform {
namespace {

// The C runtime's flags in the inherited-descriptor block.
constexpr unsigned char FOPEN = 0x01;
constexpr unsigned char FPIPE = 0x08;
constexpr unsigned char FDEV = 0x40;

// The child's view: it reads 3 and writes 4; 0 to 2 are the null device.
constexpr int TANIMLAYICI_SAYISI = 5;

constexpr size_t OKUMA_PARCASI = 65536;
constexpr DWORD BORU_TAMPONU = 65536;
// The longest command line Windows takes, terminating NUL included.
constexpr size_t KOMUT_SATIRI_SINIRI = 32767;
// After the forced end: how long the kernel may take to finish every process
// of the job. Bounds a stuck machine, not a delay.
constexpr DWORD ZORLA_BITIS_SINIRI_MS = 10000;

class tutamac {
 public:
  tutamac() = default;
  explicit tutamac(HANDLE h) : h_(h) {}
  ~tutamac() { kapat(); }
  tutamac(const tutamac&) = delete;
  tutamac& operator=(const tutamac&) = delete;
  tutamac(tutamac&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  tutamac& operator=(tutamac&& o) noexcept {
    if (this != &o) {
      kapat();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  void kapat() {
    if (*this) ::CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

DWORD kalan_ms(zaman_noktasi son) {
  // Rounded up: a wait must never end before its deadline.
  auto kalan = std::chrono::ceil<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
  return static_cast<DWORD>(std::clamp<long long>(kalan.count(), 0, INFINITE - 1));
}

std::string neden(DWORD kod) {
  switch (kod) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return "dosya yok (" + windows_hatasi(kod) + ")";
    case ERROR_ACCESS_DENIED:
      return "çalıştırma izni yok (" + windows_hatasi(kod) + ")";
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return "çalıştırılabilir bir dosya değil (" + windows_hatasi(kod) + ")";
    default:
      return windows_hatasi(kod);
  }
}

unsigned long long rastgele_sayi() {
  unsigned long long sayi = 0;
  if (::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&sayi), sizeof sayi,
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    sayi = ::GetTickCount64() ^ (static_cast<unsigned long long>(::GetCurrentThreadId()) << 32);
  }
  return sayi;
}

// One pipe between us and the child: our end overlapped and never
// inherited, the child's end synchronous (as its C runtime reads and writes)
// and inheritable, for the handle list to pass on.
struct boru {
  tutamac bizim;
  tutamac cocugun;
};

boru boru_ac(bool cocuk_okur) {
  static std::atomic<unsigned> sayac{0};
  for (int deneme = 0;; ++deneme) {
    std::wstring ad = L"\\\\.\\pipe\\dorvek-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                      std::to_wstring(sayac++) + L"-" + std::to_wstring(rastgele_sayi());
    // The first instance or nothing: a name some other program already
    // serves must not receive what we say to the browser.
    DWORD yon = (cocuk_okur ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) | FILE_FLAG_OVERLAPPED |
                FILE_FLAG_FIRST_PIPE_INSTANCE;
    boru b;
    b.bizim = tutamac(::CreateNamedPipeW(
        ad.c_str(), yon, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        BORU_TAMPONU, BORU_TAMPONU, 0, nullptr));
    if (!b.bizim) {
      DWORD kod = ::GetLastError();
      if ((kod == ERROR_ACCESS_DENIED || kod == ERROR_PIPE_BUSY) && deneme < 10) continue;
      throw hata("Alt süreç için boru açılamadı: " + windows_hatasi(kod));
    }
    SECURITY_ATTRIBUTES miras{sizeof miras, nullptr, TRUE};
    b.cocugun = tutamac(::CreateFileW(ad.c_str(), cocuk_okur ? GENERIC_READ : GENERIC_WRITE, 0, &miras,
                                      OPEN_EXISTING, 0, nullptr));
    if (!b.cocugun) {
      throw hata("Alt süreç için boru açılamadı: " + windows_hatasi(::GetLastError()));
    }
    // The child's end is already connected; this only makes that official.
    OVERLAPPED ov{};
    if (!::ConnectNamedPipe(b.bizim.get(), &ov) && ::GetLastError() != ERROR_PIPE_CONNECTED) {
      throw hata("Alt süreç için boru bağlanamadı: " + windows_hatasi(::GetLastError()));
    }
    return b;
  }
}

// An argument as CommandLineToArgvW (and so Chromium) will split it back
// out: quoted when it holds blanks or quotes or is empty, a quote escaped by
// a backslash, and backslashes doubled only where a quote follows them.
void arguman_ekle(std::wstring& satir, const std::wstring& arguman) {
  satir += L' ';
  if (!arguman.empty() && arguman.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    satir += arguman;
    return;
  }
  satir += L'"';
  size_t ters_bolu = 0;
  for (wchar_t c : arguman) {
    if (c == L'\\') {
      ++ters_bolu;
      continue;
    }
    if (c == L'"') {
      satir.append(ters_bolu * 2 + 1, L'\\');
    } else {
      satir.append(ters_bolu, L'\\');
    }
    ters_bolu = 0;
    satir += c;
  }
  satir.append(ters_bolu * 2, L'\\');
  satir += L'"';
}

std::wstring komut_satiri(const std::wstring& yurutulebilir, const std::vector<std::string>& argumanlar) {
  // argv[0] is split by other rules (no backslash escapes, up to the next
  // quote); a path holds no quote, so quoting it whole is enough.
  std::wstring satir = L"\"" + yurutulebilir + L"\"";
  for (const auto& a : argumanlar) arguman_ekle(satir, genis(a));
  return satir;
}

bool ayni_ad(std::wstring_view girdi, const wchar_t* ad) {
  size_t esit = girdi.find(L'=', 1);  // a leading '=' belongs to the name (=C:)
  if (esit == std::wstring_view::npos) return false;
  std::wstring_view v = girdi.substr(0, esit);
  return ::CompareStringOrdinal(v.data(), static_cast<int>(v.size()), ad, -1, TRUE) == CSTR_EQUAL;
}

// Our environment with TEMP and TMP naming `klasor`, as a block for
// CreateProcessW: entries ending with NUL, the block with another.
std::wstring ortam_blogu(const std::wstring& klasor) {
  std::wstring blok;
  wchar_t* ortam = ::GetEnvironmentStringsW();
  if (ortam != nullptr) {
    for (const wchar_t* g = ortam; *g != L'\0'; g += std::wcslen(g) + 1) {
      std::wstring_view girdi(g);
      if (ayni_ad(girdi, L"TEMP") || ayni_ad(girdi, L"TMP")) continue;
      blok.append(girdi);
      blok += L'\0';
    }
    ::FreeEnvironmentStringsW(ortam);
  }
  for (const wchar_t* ad : {L"TEMP=", L"TMP="}) {
    blok += ad;
    blok += klasor;
    blok += L'\0';
  }
  blok += L'\0';
  return blok;
}

// The attribute list that carries the handle list; freed on every path.
class ozellik_listesi {
 public:
  explicit ozellik_listesi(std::vector<HANDLE> miraslar) : miraslar_(std::move(miraslar)) {
    SIZE_T boyut = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &boyut);
    bellek_.resize(boyut);
    liste_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(bellek_.data());
    if (!::InitializeProcThreadAttributeList(liste_, 1, 0, &boyut)) {
      liste_ = nullptr;
      throw hata("Alt süreç hazırlanamadı: " + windows_hatasi(::GetLastError()));
    }
    if (!::UpdateProcThreadAttribute(liste_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, miraslar_.data(),
                                     miraslar_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DWORD kod = ::GetLastError();
      ::DeleteProcThreadAttributeList(liste_);
      liste_ = nullptr;
      throw hata("Alt süreç hazırlanamadı: " + windows_hatasi(kod));
    }
  }
  ~ozellik_listesi() {
    if (liste_ != nullptr) ::DeleteProcThreadAttributeList(liste_);
  }
  ozellik_listesi(const ozellik_listesi&) = delete;
  ozellik_listesi& operator=(const ozellik_listesi&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return liste_; }

 private:
  std::vector<HANDLE> miraslar_;  // must outlive the list, which points at it
  std::vector<unsigned char> bellek_;
  LPPROC_THREAD_ATTRIBUTE_LIST liste_ = nullptr;
};

// The C runtime's inherited-descriptor block: an int count, then a flag
// byte per descriptor, then a handle per descriptor, packed.
std::vector<unsigned char> tanimlayici_blogu(const HANDLE (&tutamaclar)[TANIMLAYICI_SAYISI],
                                             const unsigned char (&bayraklar)[TANIMLAYICI_SAYISI]) {
  int sayi = TANIMLAYICI_SAYISI;
  std::vector<unsigned char> blok(sizeof sayi + TANIMLAYICI_SAYISI * (1 + sizeof(HANDLE)));
  std::memcpy(blok.data(), &sayi, sizeof sayi);
  std::memcpy(blok.data() + sizeof sayi, bayraklar, TANIMLAYICI_SAYISI);
  std::memcpy(blok.data() + sizeof sayi + TANIMLAYICI_SAYISI, tutamaclar, sizeof tutamaclar);
  return blok;
}

}  // namespace

struct alt_surec::ic {
  tutamac surec;
  DWORD kimlik = 0;
  tutamac is_nesnesi;  // kills everything in it when this, its only handle, closes
  tutamac yazma_ucu;   // our end of the child's descriptor 3
  tutamac okuma_ucu;   // our end of the child's descriptor 4
  tutamac yazma_olayi{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  tutamac okuma_olayi{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OVERLAPPED okuma_ov{};
  bool okuma_bekliyor = false;  // a read is under way into okuma_tamponu
  std::vector<char> okuma_tamponu = std::vector<char>(OKUMA_PARCASI);

  // Waits for `olay` or the child's end until `son`: 0 when the I/O is done,
  // 1 when the child has ended first, 2 at the deadline.
  int bekle(HANDLE olay, zaman_noktasi son) const;
  void iptal_et(HANDLE uc, OVERLAPPED& ov);
  bool bitmesini_bekle(zaman_noktasi son);
  void borulari_kapat();
  void sonlandir(std::chrono::milliseconds muhlet);
};

alt_surec::alt_surec(const std::filesystem::path& yurutulebilir, const std::vector<std::string>& argumanlar,
                     const std::filesystem::path& gecici_klasor, const std::filesystem::path& hata_dosyasi)
    : ic_(std::make_unique<ic>()) {
  const std::string yol = yol_metni(yurutulebilir);
  auto basarisiz = [&](const std::string& sebep) {
    return hata("Program başlatılamadı: " + yol + ": " + sebep);
  };
  if (!ic_->yazma_olayi || !ic_->okuma_olayi) throw basarisiz(windows_hatasi(::GetLastError()));

  std::wstring satir = komut_satiri(yurutulebilir.wstring(), argumanlar);
  if (satir.size() >= KOMUT_SATIRI_SINIRI) throw basarisiz("komut satırı Windows'un sınırından uzun");
  std::wstring ortam;
  if (!gecici_klasor.empty()) ortam = ortam_blogu(gecici_klasor.wstring());

  boru komut = boru_ac(true);   // the child reads
  boru cevap = boru_ac(false);  // the child writes
  SECURITY_ATTRIBUTES miras{sizeof miras, nullptr, TRUE};
  // Chromium's own chatter must not reach our console.
  tutamac bos_aygit(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &miras, OPEN_EXISTING, 0, nullptr));
  if (!bos_aygit) throw basarisiz("boş aygıt açılamadı (" + windows_hatasi(::GetLastError()) + ")");
  // The file of the child's standard error, when one is asked for; made
  // anew in the folder given, which is the caller's own.
  tutamac hata_cikisi;
  if (!hata_dosyasi.empty()) {
    hata_cikisi = tutamac(::CreateFileW(hata_dosyasi.wstring().c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &miras,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!hata_cikisi) {
      throw basarisiz("hata çıktısı dosyası açılamadı: " + yol_metni(hata_dosyasi) + " (" +
                      windows_hatasi(::GetLastError()) + ")");
    }
  }
  const HANDLE hata_ucu = hata_cikisi ? hata_cikisi.get() : bos_aygit.get();

  const HANDLE tutamaclar[TANIMLAYICI_SAYISI] = {bos_aygit.get(), bos_aygit.get(), hata_ucu,
                                                 komut.cocugun.get(), cevap.cocugun.get()};
  const unsigned char bayraklar[TANIMLAYICI_SAYISI] = {
      FOPEN | FDEV, FOPEN | FDEV, static_cast<unsigned char>(hata_cikisi ? FOPEN : FOPEN | FDEV),
      FOPEN | FPIPE, FOPEN | FPIPE};
  std::vector<unsigned char> blok = tanimlayici_blogu(tutamaclar, bayraklar);
  std::vector<HANDLE> miraslar = {bos_aygit.get(), komut.cocugun.get(), cevap.cocugun.get()};
  if (hata_cikisi) miraslar.push_back(hata_cikisi.get());
  ozellik_listesi liste(std::move(miraslar));

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = bos_aygit.get();
  si.StartupInfo.hStdOutput = bos_aygit.get();
  si.StartupInfo.hStdError = hata_ucu;
  si.StartupInfo.cbReserved2 = static_cast<WORD>(blok.size());
  si.StartupInfo.lpReserved2 = blok.data();
  si.lpAttributeList = liste.get();

  ic_->is_nesnesi = tutamac(::CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION sinir{};
  sinir.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!ic_->is_nesnesi || !::SetInformationJobObject(ic_->is_nesnesi.get(), JobObjectExtendedLimitInformation,
                                                     &sinir, sizeof sinir)) {
    throw basarisiz("iş nesnesi kurulamadı (" + windows_hatasi(::GetLastError()) + ")");
  }

  PROCESS_INFORMATION pi{};
  DWORD bayrak =
      CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  std::wstring uygulama = yurutulebilir.wstring();
  if (!::CreateProcessW(uygulama.c_str(), satir.data(), nullptr, nullptr, TRUE, bayrak,
                        ortam.empty() ? nullptr : ortam.data(), nullptr, &si.StartupInfo, &pi)) {
    throw basarisiz(neden(::GetLastError()));
  }
  ic_->surec = tutamac(pi.hProcess);
  ic_->kimlik = pi.dwProcessId;
  tutamac is_parcacigi(pi.hThread);
  // Not one instruction of the child runs outside the job.
  if (!::AssignProcessToJobObject(ic_->is_nesnesi.get(), pi.hProcess)) {
    DWORD kod = ::GetLastError();
    ::TerminateProcess(pi.hProcess, 1);
    ::WaitForSingleObject(pi.hProcess, ZORLA_BITIS_SINIRI_MS);
    ic_->surec.kapat();
    throw basarisiz("iş nesnesine alınamadı (" + windows_hatasi(kod) + ")");
  }
  if (::ResumeThread(pi.hThread) == static_cast<DWORD>(-1)) {
    DWORD kod = ::GetLastError();
    ic_->sonlandir(std::chrono::milliseconds(0));
    throw basarisiz("başlatılamadı (" + windows_hatasi(kod) + ")");
  }
  ic_->yazma_ucu = std::move(komut.bizim);
  ic_->okuma_ucu = std::move(cevap.bizim);
  // The child's ends and the null device close here with the locals: from
  // now on only the child holds them, so their end means its end.
}

alt_surec::~alt_surec() { ic_->sonlandir(std::chrono::milliseconds(0)); }

int alt_surec::kimlik() const { return ic_->surec ? static_cast<int>(ic_->kimlik) : -1; }

int alt_surec::ic::bekle(HANDLE olay, zaman_noktasi son) const {
  if (!surec) {
    // Reaped already: whatever is still on its way comes, or it is over.
    DWORD bekleme = std::min<DWORD>(kalan_ms(son), 100);
    return ::WaitForSingleObject(olay, bekleme) == WAIT_OBJECT_0 ? 0 : 1;
  }
  // With both signalled the I/O comes first: what the child wrote before it
  // ended is still read.
  HANDLE h[2] = {olay, surec.get()};
  for (;;) {
    DWORD r = ::WaitForMultipleObjects(2, h, FALSE, kalan_ms(son));
    if (r == WAIT_OBJECT_0) return 0;
    if (r == WAIT_OBJECT_0 + 1) return 1;
    if (r == WAIT_TIMEOUT) return 2;
    return 1;  // the wait itself failed: treat the child as gone
  }
}

void alt_surec::ic::iptal_et(HANDLE uc, OVERLAPPED& ov) {
  ::CancelIoEx(uc, &ov);
  DWORD n = 0;
  // The kernel may still be writing into our buffer until it confirms.
  ::GetOverlappedResult(uc, &ov, &n, TRUE);
}

boru_durumu alt_surec::yaz(std::string_view veri, zaman_noktasi son) {
  if (!ic_->yazma_ucu) return boru_durumu::kapandi;
  // A pipe whose reader has gone does not always refuse the write (Wine
  // buffers it), so a child that has ended is asked about first.
  if (!ic_->surec || ::WaitForSingleObject(ic_->surec.get(), 0) == WAIT_OBJECT_0) return boru_durumu::kapandi;
  HANDLE uc = ic_->yazma_ucu.get();
  while (!veri.empty()) {
    OVERLAPPED ov{};
    ov.hEvent = ic_->yazma_olayi.get();
    ::ResetEvent(ov.hEvent);
    DWORD parca = static_cast<DWORD>(std::min<size_t>(veri.size(), 1u << 20));
    if (!::WriteFile(uc, veri.data(), parca, nullptr, &ov) && ::GetLastError() != ERROR_IO_PENDING) {
      return boru_durumu::kapandi;  // the child closed its end
    }
    int sonuc = ic_->bekle(ov.hEvent, son);
    if (sonuc != 0) {
      ic_->iptal_et(uc, ov);
      return sonuc == 2 ? boru_durumu::zaman_asimi : boru_durumu::kapandi;
    }
    DWORD yazilan = 0;
    if (!::GetOverlappedResult(uc, &ov, &yazilan, FALSE)) return boru_durumu::kapandi;
    veri.remove_prefix(yazilan);
  }
  return boru_durumu::tamam;
}

boru_durumu alt_surec::oku(std::string& tampon, zaman_noktasi son) {
  if (!ic_->okuma_ucu) return boru_durumu::kapandi;
  HANDLE uc = ic_->okuma_ucu.get();
  for (;;) {
    if (!ic_->okuma_bekliyor) {
      ic_->okuma_ov = OVERLAPPED{};
      ic_->okuma_ov.hEvent = ic_->okuma_olayi.get();
      ::ResetEvent(ic_->okuma_ov.hEvent);
      if (!::ReadFile(uc, ic_->okuma_tamponu.data(), static_cast<DWORD>(ic_->okuma_tamponu.size()), nullptr,
                      &ic_->okuma_ov) &&
          ::GetLastError() != ERROR_IO_PENDING) {
        return boru_durumu::kapandi;  // end of the pipe: the child closed its end
      }
      ic_->okuma_bekliyor = true;
    }
    int sonuc = ic_->bekle(ic_->okuma_ov.hEvent, son);
    if (sonuc == 2) return boru_durumu::zaman_asimi;  // the read stays under way
    if (sonuc == 1) return boru_durumu::kapandi;
    ic_->okuma_bekliyor = false;
    DWORD alinan = 0;
    if (!::GetOverlappedResult(uc, &ic_->okuma_ov, &alinan, FALSE)) return boru_durumu::kapandi;
    if (alinan > 0) {
      tampon.append(ic_->okuma_tamponu.data(), alinan);
      return boru_durumu::tamam;
    }
  }
}

bool alt_surec::bitmesini_bekle(zaman_noktasi son) { return ic_->bitmesini_bekle(son); }

bool alt_surec::ic::bitmesini_bekle(zaman_noktasi son) {
  if (!surec) return true;
  if (::WaitForSingleObject(surec.get(), kalan_ms(son)) != WAIT_OBJECT_0) return false;
  surec.kapat();  // the id may now go to another process
  return true;
}

void alt_surec::sonlandir(std::chrono::milliseconds muhlet) { ic_->sonlandir(muhlet); }

void alt_surec::ic::sonlandir(std::chrono::milliseconds muhlet) {
  // Windows has no polite request to end that Chromium heeds; the end of
  // its pipe is one, so closing the pipes starts an orderly end.
  borulari_kapat();
  if (surec && muhlet.count() > 0) bitmesini_bekle(std::chrono::steady_clock::now() + muhlet);
  if (is_nesnesi) {
    // Also ends what the child started, whether or not the child itself has
    // already ended: none of it may keep files of the profile open.
    ::TerminateJobObject(is_nesnesi.get(), 1);
    auto son = std::chrono::steady_clock::now() + std::chrono::milliseconds(ZORLA_BITIS_SINIRI_MS);
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION bilgi{};
    while (::QueryInformationJobObject(is_nesnesi.get(), JobObjectBasicAccountingInformation, &bilgi,
                                       sizeof bilgi, nullptr) &&
           bilgi.ActiveProcesses > 0 && std::chrono::steady_clock::now() < son) {
      ::Sleep(5);
    }
  }
  if (surec) {
    ::TerminateProcess(surec.get(), 1);  // in case the job could not
    ::WaitForSingleObject(surec.get(), ZORLA_BITIS_SINIRI_MS);
    surec.kapat();
  }
  is_nesnesi.kapat();
}

void alt_surec::ic::borulari_kapat() {
  if (okuma_bekliyor) {
    iptal_et(okuma_ucu.get(), okuma_ov);
    okuma_bekliyor = false;
  }
  yazma_ucu.kapat();
  okuma_ucu.kapat();
}

}  // namespace platform

// The start: the program's server and what runs beside it, set up once, then serving until the process ends.

#include "app/app.hpp"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "app/sunucu_ic.hpp"
#include "app/surum_kontrolu.hpp"
#include "platform/hata.hpp"
#include "platform/konsol.hpp"
#include "platform/soket.hpp"
#include "platform/surec.hpp"
#include "platform/tarayici_konumu.hpp"
#include "platform/yol.hpp"
#include "scraper/scraper.hpp"

namespace app {

const char* const VERSIYON_URL = "https://" DORVEK_GUNCELLEME_SUNUCUSU "/api/version.json";

namespace ic {

bool dorvek_yaniti_mi(int durum, const std::string& govde) {
  const auto basligi_var = [&govde](const std::string& baslik) {
    return govde.find("<title>" + baslik + "</title>") != std::string::npos;
  };
  if (durum == 200) return basligi_var(SAYFA_BASLIGI);
  return durum == 500 && basligi_var(std::string("DORVEK - ") + SABLON_KLASORU_YOK);
}

}  // namespace ic

namespace {

// The variable by which a browser-automation driver would find downloadable
// browser builds. Ours is always handed the executable's full path and reads
// it nowhere; the program sets it for whatever looks for it in its process.
constexpr const char* TARAYICI_KLASORU_DEGISKENI = "DORVEK_TARAYICI_KLASORU";

std::string sayfa_adresi() { return std::string("http://") + DINLEME_ADRESI + ":" + std::to_string(PORT); }

// Whether what holds our port is DORVEK itself: a copy that answers its
// own page (its title names it) at once. Anything else, or no answer within
// a second, is another program.
bool dorvek_acik_mi() {
  httplib::Client istemci(DINLEME_ADRESI, PORT);
  istemci.set_connection_timeout(std::chrono::seconds(1));
  istemci.set_read_timeout(std::chrono::seconds(1));
  istemci.set_write_timeout(std::chrono::seconds(1));
  const httplib::Result yanit = istemci.Get("/");
  return yanit && ic::dorvek_yaniti_mi(yanit->status, yanit->body);
}

// cpp-httplib's default socket options would let a second program share
// the port (SO_REUSEPORT on Linux, SO_REUSEADDR on Windows), and a taken
// port must reach the error screen instead.
void soket_ayarla(socket_t soket) {
  platform::dinleme_soketini_ayarla(static_cast<platform::soket_numarasi>(soket));
}

// The running program: its server, the timer that opens the page once and
// the first sweep of leftover browser profiles. Made by kur(), started by
// baslat(); it lives until the process's own objects go at its exit (the
// error screen's ENTER), and then waits for its two short threads. Most
// often the process ends without reaching that: the close control and the
// update checker's Yes end it at once.
class calisan_program {
 public:
  explicit calisan_program(const uygulama_ayarlari& ayarlar) {
    sunucu_.set_socket_options(soket_ayarla);
    rotalari_kur(sunucu_, ayarlar);
  }

  ~calisan_program() {
    {
      std::lock_guard<std::mutex> k(kilit_);
      bitiyor_ = true;
    }
    uyandir_.notify_all();
    if (zamanlayici_.joinable()) zamanlayici_.join();
    if (supurucu_.joinable()) supurucu_.join();
  }

  calisan_program(const calisan_program&) = delete;
  calisan_program& operator=(const calisan_program&) = delete;

  void baslat() {
    // The update checker shares nothing with the server and may sit in a
    // question on the desktop or a network request at any moment, so it is
    // never waited for: it is the process's for as long as the process
    // runs, and ends with it.
    std::thread([] { surum_kontrolu(); }).detach();
    zamanlayici_ = std::thread([this] {
      std::unique_lock<std::mutex> k(kilit_);
      if (!uyandir_.wait_for(k, SAYFA_ACMA_GECIKMESI, [this] { return bitiyor_; })) {
        k.unlock();
        sayfayi_bir_kez_ac();
      }
    });
    // Profile folders that an ended program left (the close control and a
    // killed program clean nothing up) are swept once now as well as
    // before every search: a rep who never searches again must not keep
    // them. Off the server's path, since it reads the whole temporary
    // folder; it never throws.
    supurucu_ = std::thread([] { scraper::artiklari_temizle(); });

    platform::soket_hatasini_unut();
    if (!sunucu_.bind_to_port(DINLEME_ADRESI, PORT)) {
      const std::string ayrinti = platform::soket_hatasi();
      if (dorvek_acik_mi()) {
        // The rep started the program a second time: the first copy's page
        // is what they want.
        sayfayi_bir_kez_ac();
        throw platform::hata(
            "DORVEK zaten açık: sayfası " + sayfa_adresi() +
            " adresinde. Tarayıcınızda bu adresi kullanın; bu ikinci kopyayı kapatabilirsiniz.");
      }
      std::string neden = !ayrinti.empty() ? " (" + ayrinti + ")" : "";
      throw platform::hata(
          std::string("Sunucu ") + DINLEME_ADRESI + ":" + std::to_string(PORT) +
          " adresinde başlatılamadı; port başka bir program tarafından kullanılıyor olabilir" + neden + ".");
    }
    // Listening from here on: the rep whose browser did not open has the
    // address to type.
    platform::satir_yaz("Sayfa: " + sayfa_adresi() + " (tarayıcı açılmazsa bu adresi tarayıcınızda açın)");
    if (!sunucu_.listen_after_bind()) {
      throw platform::hata("Sunucu çalışırken beklenmedik şekilde durdu.");
    }
  }

 private:
  // The page is opened once: by the timer, or at once when another copy of
  // the program already serves it.
  void sayfayi_bir_kez_ac() {
    if (!sayfa_acildi_.exchange(true)) tarayiciyi_ac();
  }

  httplib::Server sunucu_;
  std::atomic<bool> sayfa_acildi_{false};
  std::mutex kilit_;
  std::condition_variable uyandir_;
  bool bitiyor_ = false;
  std::thread zamanlayici_;
  std::thread supurucu_;
};

// Made once by kur(); see calisan_program for how long it lives.
std::optional<calisan_program> program;

}  // namespace

void kur() {
  const std::filesystem::path kaynak = platform::kaynak_klasoru();
  uygulama_ayarlari ayarlar;
  ayarlar.sablon_klasoru = kaynak / "templates";
  std::error_code ec;
  if (!std::filesystem::is_directory(ayarlar.sablon_klasoru, ec)) {
    platform::satir_yaz(std::string("HATA: ") + ic::SABLON_KLASORU_YOK + " (" +
                        platform::konsol_guvenli(platform::yol_metni(ayarlar.sablon_klasoru)) + "). " +
                        ic::SABLON_KLASORU_OGUDU);
  }
  // A search that nobody waits for any more (the tab reloaded or closed) is
  // ended, and no further Google query is made for it.
  ayarlar.vazgecilebilir_isletme_ara = [](const std::string& sektor, const std::string& lokasyon,
                                          const std::function<bool()>& vazgecildi_mi) {
    scraper::tarama_ayarlari t;
    t.vazgecildi_mi = vazgecildi_mi;
    return scraper::isletme_ara(sektor, lokasyon, t);
  };
  platform::ortam_degiskeni_ayarla(TARAYICI_KLASORU_DEGISKENI, platform::yol_metni(kaynak / "browsers"));
  if (program) throw platform::hata("Web uygulaması bir kez kurulur.");
  program.emplace(ayarlar);
}

void baslat() {
  if (!program) throw platform::hata("Web uygulaması kurulmadan başlatılamaz.");
  program->baslat();
}

void tarayiciyi_ac() { platform::adres_ac(sayfa_adresi(), true); }

}  // namespace app

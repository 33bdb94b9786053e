// Makes the README's pictures of the page: the real routes in-process on a
// free loopback port with a finder that answers at once from a fixed list of
// businesses, the real recommender, and our driver's Chromium taking the
// screenshot. Usage: sayfa_goruntusu OUTPUT_DIRECTORY

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>
#include <tuple>

#include "app/app.hpp"
#include "bench/sayfa_bekle.hpp"
#include "platform/surec.hpp"
#include "scraper/scraper.hpp"
#include "tarayici/tarayici.hpp"
#include "test_destek/chromium.hpp"
#include "test_destek/yerel_sunucu.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The page's script in main depends on this list: it adds the first six result rows to the book
// and waits for exactly six, then looks up four of them by exact name. Shortening the list, or
// respelling a name only here, makes the run fail.
const std::vector<scraper::firma_kaydi> ORNEK_FIRMALAR = {
    {"Kuaför Ali Usta", "-", "0532 418 27 63", "-", "Potansiyel",
     "https://www.google.com/maps/place/Kuaf%C3%B6r+Ali+Usta/@40.9903,29.0281,17z"},
    {"Salon Işıltı Bayan Kuaförü", "-", "0216 345 12 90", "-", "Potansiyel",
     "https://www.google.com/maps/place/Salon+I%C5%9F%C4%B1lt%C4%B1/@40.9871,29.0302,17z"},
    {"Moda Erkek Kuaförü", "-", "+90 555 612 30 44", "-", "Potansiyel",
     "https://www.google.com/maps/place/Moda+Erkek+Kuaf%C3%B6r%C3%BC/@40.9845,29.0262,17z"},
    {"Berber Mehmet", "-", "-", "-", "Potansiyel",
     "https://www.google.com/maps/place/Berber+Mehmet/@40.9912,29.0233,17z"},
    {"Güzellik Merkezi Nur", "-", "0216 418 77 05", "-", "Potansiyel",
     "https://www.google.com/maps/place/G%C3%BCzellik+Merkezi+Nur/@40.9930,29.0311,17z"},
    {"Saç Tasarım Çağla", "-", "0543 229 81 16", "-", "Potansiyel",
     "https://www.google.com/maps/place/Sa%C3%A7+Tasar%C4%B1m+%C3%87a%C4%9Fla/@40.9888,29.0355,17z"},
    {"Kuaför Ömer & Oğulları", "-", "0216 330 45 45", "-", "Potansiyel",
     "https://www.google.com/maps/place/Kuaf%C3%B6r+%C3%96mer/@40.9859,29.0289,17z"},
    {"Bahariye Hair Studio", "-", "0507 884 12 70", "-", "Potansiyel",
     "https://www.google.com/maps/place/Bahariye+Hair+Studio/@40.9876,29.0270,17z"},
};

// Throws after 30 seconds, which ends the picture-taking with exit code 1. An expression that
// fails to evaluate counts as not yet true and is tried again.
void bekle(tarayici::sayfa& sayfa, const std::string& kosul) {
  bench::sayfa_kosulunu_bekle(sayfa, kosul, std::chrono::seconds(30));
}

// Replaces a file of the same name, but does not create the directory.
void yaz(const fs::path& yol, const std::string& png) {
  std::ofstream dosya(yol, std::ios::binary);
  dosya << png;
  // Also catches a file that could not be opened, since writing to an unopened stream puts it in a
  // failed state.
  if (!dosya) throw std::runtime_error("Yazılamadı: " + yol.string());
  std::cout << yol.string() << " (" << png.size() << " bayt)\n";
}

}  // namespace

// Returns 0 when both pictures are written, 1 on an exception and 2 on a wrong argument count.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Kullanım: sayfa_goruntusu ÇIKIŞ_KLASÖRÜ\n";
    return 2;
  }
  const fs::path cikis = argv[1];
  try {
    httplib::Server sunucu;
    test_destek::yerel_sunucu yerel(sunucu);
    // The port must be known before the routes are set up, because the settings carry it; serving
    // starts only after the routes are in place.
    const int port = yerel.bagla();
    app::uygulama_ayarlari ayarlar;
    ayarlar.sablon_klasoru = DORVEK_SABLONLAR;
    ayarlar.port = port;
    // Ignores both search terms, so the words typed into the form below do not affect which
    // businesses come back.
    ayarlar.isletme_ara = [](const std::string&, const std::string&) {
      return scraper::biten_arama(ORNEK_FIRMALAR);
    };
    ayarlar.programi_kapat = [] {};
    app::rotalari_kur(sunucu, ayarlar);
    yerel.baslat();

    int sonuc = 0;
    // A try of its own, so that a browser failure still reaches the server's stop below while the
    // server and settings exist.
    try {
      tarayici::surucu surucu;
      surucu.baslat(test_destek::chromium_yolu());
      tarayici::sayfa sayfa = surucu.yeni_sayfa();
      const std::string adres = "http://127.0.0.1:" + std::to_string(port) + "/";
      sayfa.git(adres, std::chrono::seconds(20));
      // The mark lives on the old document's window and vanishes when the form's answer replaces
      // it. Without it the next wait could pass at once, on the old page that is already complete.
      sayfa.degerlendir(
          "document.getElementById('sektor').value = 'kuaför';"
          "document.getElementById('il_ilce').value = 'Kadıköy İstanbul';"
          "window.__eski_belge = true; document.querySelector('button.ara').click()");
      bekle(sayfa, "document.readyState === 'complete' && !window.__eski_belge");
      // The promise is mapped to true because the wait accepts only that value.
      bekle(sayfa, "window.dorvek.defter.hazir().then(() => true)");

      // A few leads worked on, so that the results show their marks.
      sayfa.degerlendir(
          "[...document.querySelectorAll('#sonuc-tablosu td.eylem button.ekle')].slice(0, 6).forEach(d => "
          "d.click())");
      bekle(sayfa, "document.querySelectorAll('#defter-satirlari tr').length === 6");
      for (const auto& [ad, durum, not_metni] :
           {std::tuple{"Kuaför Ali Usta", "Arandı", "Salı 10:00'da tekrar ara; ıslak mendil istedi."},
            std::tuple{"Salon Işıltı Bayan Kuaförü", "Teklif verildi",
                       "500 adet logolu havlu, fiyat gönderildi."},
            std::tuple{"Moda Erkek Kuaförü", "İlgileniyor", "Randevu kartı örneği götür."},
            std::tuple{"Berber Mehmet", "Olumsuz", ""}}) {
        // Values set from script fire no events, so change and blur are dispatched by hand.
        // Dumping the texts as JSON yields quoted, escaped JavaScript strings; the apostrophe in
        // "10:00'da" therefore cannot end the literal.
        sayfa.degerlendir(
            "(() => { const tr = [...document.querySelectorAll('#defter-satirlari tr')].find(tr =>"
            "  tr.querySelector('.ad').textContent === " +
            json(ad).dump() + "); const s = tr.querySelector('select'); s.value = " + json(durum).dump() +
            "; s.dispatchEvent(new Event('change')); const n = tr.querySelector('textarea'); n.value = " +
            json(not_metni).dump() + "; n.dispatchEvent(new Event('blur')); })()");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      // A row passes with any other status text, even an empty one; the wait ends once no row
      // shows a save in progress.
      bekle(sayfa,
            "[...document.querySelectorAll('#defter-satirlari .kayit-durumu')].every(s => s.textContent !== "
            "'Kaydediliyor…')");
      // Clears the message and the focus, so neither appears in the pictures.
      sayfa.degerlendir(
          "document.getElementById('sonuc-mesaji').textContent = ''; document.activeElement.blur()");

      // Hidden for the first picture, which shows the search and its results without the book.
      sayfa.degerlendir("document.getElementById('defter').hidden = true");
      yaz(cikis / "ekran.png", sayfa.ekran_goruntusu(1280));
      // The book on its own: the sections above it are left out of the picture.
      sayfa.degerlendir(
          "document.getElementById('defter').hidden = false;"
          "for (const k of ['arama', 'sonuclar', 'oneri-bolumu']) document.getElementById(k).hidden = true");
      yaz(cikis / "defter.png", sayfa.ekran_goruntusu(1280));
      surucu.kapat();
    } catch (const std::exception& e) {
      std::cerr << "HATA: " << e.what() << "\n";
      sonuc = 1;
    }
    // Runs after success and failure alike.
    yerel.durdur();
    return sonuc;
  } catch (const std::exception& e) {
    // Takes failures from outside the inner block, such as binding the port or setting up the
    // routes.
    std::cerr << "HATA: " << e.what() << "\n";
    return 1;
  }
}

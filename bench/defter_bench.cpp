// The lead book with 50,000 leads in real headless Chromium, 10,000 of them
// with a follow-up (a third overdue or due today), each with three calls: the in-process page, a
// book filled straight into its database, then the time to open it (from
// the start of the page load until its first rows are on screen, and until
// the whole book is: its counts, its list and today's calls; and how much of
// that the server's answer took), the page's memory then, to draw "Bugün aranacaklar" again, to filter on one
// keystroke, on the overdue ones and on the last call (until the page has laid out the new list, and until
// the next frame), to export it, and to import its own export again.
//
//   defter_bench [CALLS PER LEAD] [LEADS]

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

using json = nlohmann::json;

constexpr int ADAY_SAYISI = 50000;  // unless the second argument gives another number
constexpr int TAKIPLI_ORANI = 5;    // one lead in five has a follow-up
constexpr int GORUSME_SAYISI = 3;   // calls per lead, unless the first argument gives another number

// Put into every document before its own script: notes, at the start of
// each frame, the first in which the book's first rows are there and the
// first after the whole book was shown. Those frames are the ones painted
// next.
const char* const KARELER = R"js(
(function kare() {
  const d = window.dorvek && window.dorvek.defter;
  if (!window.ilkSatirKaresi && document.querySelector('#defter-satirlari tr')) window.ilkSatirKaresi = performance.now();
  if (d && d.acilisSuresi() !== null) { window.defterKaresi = performance.now(); return; }
  requestAnimationFrame(kare);
})())js";

// Fills the page's book in one transaction with leads shaped as the page
// stores them.
const char* const DOLDUR = R"js(
new Promise((tamam, red) => {
  const durumlar = ['Potansiyel', 'Arandı', 'İlgileniyor', 'Teklif verildi', 'Müşteri', 'Olumsuz'];
  const sonuclar = ['Görüşüldü', 'Ulaşılamadı', 'Meşgul', 'Yanlış numara'];
  const sektorler = ['kuaför', 'kebap', 'eczane', 'oto sanayi', 'kafe', 'market'];
  const yerler = ['Kadıköy', 'Üsküdar', 'Çankaya', 'Bornova', 'İzmit', 'Şişli'];
  const r = indexedDB.open('dorvek-defter');
  r.onerror = () => red(r.error);
  r.onsuccess = () => {
    const tx = r.result.transaction('adaylar', 'readwrite'), d = tx.objectStore('adaylar');
    const t0 = Date.parse('2026-01-01T00:00:00.000Z');
    const adim = Math.floor(ADET / TAKIPLI);
    const gun = n => { const t = new Date(); t.setDate(t.getDate() + n); return t.toLocaleDateString('sv-SE'); };
    for (let i = 0; i < ADET; i++) {
      const ad = 'İşletme ' + i + ' ' + sektorler[i % 6];
      const z = new Date(t0 + i * 60000).toISOString();
      const takipli = i % adim === 0 && i / adim < TAKIPLI;
      const gorusmeler = [];
      for (let j = 0; j < GORUSME; j++) {
        gorusmeler.push({ zaman: new Date(t0 + i * 60000 + (j - GORUSME) * 86400000).toISOString(),
                          sonuc: sonuclar[(i + j) % 4], not: j ? '' : 'ilk arama' });
      }
      d.put({ sema: 3, firma_adi: ad, puan: '-', telefon: '0532 ' + String(1000000 + i).slice(1), mail: '-',
              durum: durumlar[i % 6], link: 'https://www.google.com/maps/place/Isletme+' + i + '/@41,29,17z',
              sektor: sektorler[i % 6], il_ilce: yerler[(i * 7) % 6], not: i % 3 ? '' : 'Not ' + i + ': geri ara',
              eklenme: z, degisim: z, takip_tarihi: takipli ? gun((i / adim) % 30 - 10) : '',
              takip_saati: takipli && i % 2 ? '10:30' : '', takip_notu: takipli ? 'Fiyat sor' : '',
              takip_degisim: takipli ? z : '', takip_eski_tarihi: '', takip_eski_saati: '',
              takip_sirasi: takipli ? 1 : 0, gorusmeler }, 'yer:/maps/place/Isletme ' + i + '/@41,29,17z');
    }
    tx.oncomplete = () => { r.result.close(); tamam(ADET); };
    tx.onabort = () => red(tx.error);
  };
}))js";

// One keystroke into the filter box: the time until the list is laid out,
// and until the frame after it.
const char* const SUZ = R"js(
new Promise(tamam => {
  const a = document.getElementById('defter-ara');
  const t0 = performance.now();
  a.value = METIN;
  a.dispatchEvent(new Event('input'));
  void document.body.offsetHeight;
  const t1 = performance.now();
  requestAnimationFrame(() => setTimeout(() => tamam([t1 - t0, performance.now() - t0,
      document.querySelectorAll('#defter-satirlari tr').length]), 0));
}))js";

std::string degistir(std::string s, const std::string& eski, const std::string& yeni) {
  return s.replace(s.find(eski), eski.size(), yeni);
}

void bekle(tarayici::sayfa& sayfa, const std::string& kosul) {
  bench::sayfa_kosulunu_bekle(sayfa, kosul, std::chrono::seconds(60));
}

}  // namespace

int main(int argc, char** argv) {
  const int gorusme_sayisi = argc > 1 ? std::atoi(argv[1]) : GORUSME_SAYISI;
  const int aday_sayisi = argc > 2 ? std::atoi(argv[2]) : ADAY_SAYISI;
  const int takipli_sayisi = aday_sayisi / TAKIPLI_ORANI;
  httplib::Server sunucu;
  test_destek::yerel_sunucu yerel(sunucu);
  const int port = yerel.bagla();
  app::uygulama_ayarlari ayarlar;
  ayarlar.sablon_klasoru = DORVEK_SABLONLAR;
  ayarlar.port = port;
  ayarlar.isletme_ara = [](const std::string&, const std::string&) { return scraper::biten_arama({}); };
  ayarlar.programi_kapat = [] {};
  app::rotalari_kur(sunucu, ayarlar);
  yerel.baslat();

  int sonuc = 0;
  try {
    tarayici::surucu surucu;
    surucu.baslat(test_destek::chromium_yolu());
    tarayici::sayfa sayfa = surucu.yeni_sayfa();
    const std::string adres = "http://127.0.0.1:" + std::to_string(port) + "/";
    sayfa.git(adres, std::chrono::seconds(20));
    sayfa.degerlendir("window.dorvek.defter.hazir()");
    sayfa.degerlendir("const ADET = " + std::to_string(aday_sayisi) +
                      ", TAKIPLI = " + std::to_string(takipli_sayisi) +
                      ", GORUSME = " + std::to_string(gorusme_sayisi) + "; " + DOLDUR);
    sayfa.komut("Page.addScriptToEvaluateOnNewDocument", json({{"source", KARELER}}).dump());

    // Each time from the start of the page load: when the page's script
    // had drawn it, and the frame that showed it. The server's share is
    // until the page's first byte has come.
    constexpr int ACILIS_TEKRARI = 5;
    double ilk_betik = 0, ilk_kare = 0, hepsi_betik = 0, hepsi_kare = 0, ilk_bayt = 0;
    for (int i = 0; i < ACILIS_TEKRARI; ++i) {
      sayfa.git(adres, std::chrono::seconds(20));
      bekle(sayfa, "window.defterKaresi !== undefined");
      json a = json::parse(sayfa.degerlendir(
          "[window.dorvek.defter.ilkSatirSuresi(), window.ilkSatirKaresi, "
          "window.dorvek.defter.acilisSuresi(),"
          " window.defterKaresi, performance.getEntriesByType('navigation')[0].responseStart]"));
      ilk_betik += a[0].get<double>();
      ilk_kare += a[1].get<double>();
      hepsi_betik += a[2].get<double>();
      hepsi_kare += a[3].get<double>();
      ilk_bayt += a[4].get<double>();
    }
    std::printf("adaylar: %d, takipli: %d, aday başına görüşme: %d\n", aday_sayisi, takipli_sayisi,
                gorusme_sayisi);
    std::printf("açılış, sayfa yüklemesinin başından (%d kez ortalama):\n", ACILIS_TEKRARI);
    std::printf("  ilk satırlar: betik çizdi %.1f ms, ekranda %.1f ms\n", ilk_betik / ACILIS_TEKRARI,
                ilk_kare / ACILIS_TEKRARI);
    std::printf("  bütün defter (sayılar, liste, bugün aranacaklar): betik çizdi %.1f ms, ekranda %.1f ms\n",
                hepsi_betik / ACILIS_TEKRARI, hepsi_kare / ACILIS_TEKRARI);
    std::printf("  bunun sayfanın ilk baytına kadarki kısmı: %.1f ms\n", ilk_bayt / ACILIS_TEKRARI);
    // What the page holds, without what is only waiting to be collected.
    sayfa.komut("HeapProfiler.collectGarbage");
    const json yigin = json::parse(sayfa.komut("Runtime.getHeapUsage"));
    const json dom = json::parse(sayfa.komut("Memory.getDOMCounters"));
    std::printf("sayfanın belleği: JavaScript yığını %.1f MB (toplam %.1f MB), %d DOM düğümü\n",
                yigin.value("usedSize", 0.0) / 1e6, yigin.value("totalSize", 0.0) / 1e6,
                dom.value("nodes", 0));

    json b = json::parse(sayfa.degerlendir(
        "(() => { const t0 = performance.now(); window.dorvek.defter.bugunuCiz(); void "
        "document.body.offsetHeight;"
        "  return [performance.now() - t0, document.querySelectorAll('#bugun-listesi li').length]; })()"));
    std::printf("\"Bugün aranacaklar\" yeniden çizim: %.1f ms (%d aday)\n", b[0].get<double>(),
                b[1].get<int>());
    // A filter chosen in one of the book's lists: until laid out, until the next frame, the rows shown.
    for (const auto& [liste, deger, ad] :
         {std::tuple{"defter-takip", "geciken", "Gecikenler"},
          std::tuple{"defter-gorusme", "ulasilamadi", "Son görüşme: ulaşılamadı"},
          std::tuple{"defter-gorusme", "hic", "Hiç aranmadı"}}) {
      json g = json::parse(sayfa.degerlendir(
          std::string("new Promise(tamam => { const s = document.getElementById('") + liste +
          "'); const t0 = performance.now(); s.value = '" + deger +
          "'; s.dispatchEvent(new Event('change')); void document.body.offsetHeight;"
          "  const t1 = performance.now(); requestAnimationFrame(() => setTimeout(() => { const r = [t1 - t0,"
          "    performance.now() - t0, document.querySelectorAll('#defter-satirlari tr').length];"
          "    s.value = ''; s.dispatchEvent(new Event('change')); tamam(r); }, 0)); })"));
      std::printf("süzme \"%s\": düzene kadar %.1f ms, sonraki kareye kadar %.1f ms (%d satır ekranda)\n", ad,
                  g[0].get<double>(), g[1].get<double>(), g[2].get<int>());
    }

    // A rep typing "kuaf", then clearing it, then one digit of a telephone.
    for (const char* metin : {"k", "ku", "kua", "kuaf", "", "0532 0012", "geri ara"}) {
      json s = json::parse(sayfa.degerlendir(degistir(SUZ, "METIN", json(metin).dump())));
      std::printf("süzme \"%s\": düzene kadar %.1f ms, sonraki kareye kadar %.1f ms (%d satır ekranda)\n",
                  metin, s[0].get<double>(), s[1].get<double>(), s[2].get<int>());
    }

    json d = json::parse(
        sayfa.degerlendir("(() => { const t0 = performance.now(); const c = window.dorvek.defter.csv();"
                          " const t1 = performance.now(); const j = window.dorvek.defter.json();"
                          " return [t1 - t0, c.length, performance.now() - t1, j.length]; })()"));
    std::printf("dışa aktarma CSV: %.1f ms (%d karakter)\n", d[0].get<double>(), d[1].get<int>());
    std::printf("dışa aktarma JSON yedeği: %.1f ms (%d karakter)\n", d[2].get<double>(), d[3].get<int>());

    json ice = json::parse(
        sayfa.degerlendir("(async () => { const c = window.dorvek.defter.csv(); const t0 = performance.now();"
                          " const r = await window.dorvek.defter.iceAktar(c);"
                          " return [performance.now() - t0, r]; })()"));
    std::printf("kendi CSV'sini içe aktarma: %.1f ms (%s)\n", ice[0].get<double>(),
                ice[1].get<std::string>().c_str());
    surucu.kapat();
  } catch (const std::exception& e) {
    std::cerr << "HATA: " << e.what() << "\n";
    sonuc = 1;
  }
  yerel.durdur();
  return sonuc;
}

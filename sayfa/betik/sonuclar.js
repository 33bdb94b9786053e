// The results: the businesses' rows, their telephone links, the summary and print line, and the CSV, copy and print buttons.

import { ALANLAR, BASLIKLAR } from './sayfa_verisi.js';
import { bugun, csvOlustur, disaAktarilan, dosyaAdi, gorunenAd, tsvOlustur } from './metin.js';
import { bul, indir, mesajVer, panoyaYaz, tarihMetni, telefonBaglantilari } from './yardimcilar.js';

export var sonucSatirlari = [];
export var bilinenArama = null;  // the search these results answer, when this tab knows its texts

// The records as the page shows them; read from the rendered rows, the
// one place where the server put them, escaped.
// A field firma_adi is the row's data-firma-adi.
export function kayitlariOku() {
  return sonucSatirlari.map(function (tr) {
    var k = {};
    ALANLAR.forEach(function (a) { k[a] = tr.dataset[a.replace(/_(.)/g, function (x, h) { return h.toUpperCase(); })]; });
    return k;
  });
}

function aramaMetni(arama) { return '“' + arama.sektor + '” · ' + arama.il_ilce; }

function yazdirmaBilgisi() {
  bul('yazdirma-bilgi').textContent = (bilinenArama ? 'Arama: ' + aramaMetni(bilinenArama) + ' — ' : '') +
      'Tarih: ' + tarihMetni(new Date());
}

export function sonucSatirlariTablosu() {
  return [BASLIKLAR].concat(kayitlariOku().map(function (k) {
    return ALANLAR.map(function (a) { return disaAktarilan(a, k[a]); });
  }));
}

export function sonucDosyaAdi() {
  return dosyaAdi(['dorvek', bilinenArama && bilinenArama.sektor, bilinenArama && bilinenArama.il_ilce, bugun()],
      'csv');
}

// `arama` is what aramaFormunuKur found.
export function sonuclariKur(arama) {
  sonucSatirlari = Array.prototype.slice.call(document.querySelectorAll('#sonuc-tablosu tr.kayit'));
  bilinenArama = arama.bilinenArama;

  sonucSatirlari.forEach(function (tr) {
    var hucre = tr.querySelector('td.telefon');
    hucre.textContent = '';
    hucre.appendChild(telefonBaglantilari(tr.dataset.telefon));
    var firma = tr.querySelector('td.firma');
    if (!firma.textContent.trim()) firma.textContent = gorunenAd({ firma_adi: '' });
    // What the finder could not learn is "-": a card on a phone leaves it out.
    Array.prototype.forEach.call(tr.querySelectorAll('td[data-etiket]'), function (td) {
      if (td.textContent.trim() === '-') td.classList.add('bos-alan');
    });
  });

  if (arama.aramaYapildi) {
    var ozet = bul('sonuc-ozeti');
    var adet = sonucSatirlari.length;
    // A failed search is never told as one that found nothing.
    var bas = arama.aramaDurumu === 'hata' ? 'Arama yapılamadı' :
        adet > 0 ? adet + ' işletme bulundu' : 'İşletme bulunamadı';
    ozet.textContent = bas +
        (bilinenArama ? ' — Sektör: ' + bilinenArama.sektor + ', Yer: ' + bilinenArama.il_ilce : '') + '.';
    ozet.hidden = false;
    if (bilinenArama) {
      document.title = bilinenArama.sektor + ' – ' + bilinenArama.il_ilce + ' · DORVEK';
      bul('sonuc-basligi').textContent = 'Bulunan işletmeler: ' + aramaMetni(bilinenArama);
      bul('oneri-basligi').textContent = '“' + bilinenArama.sektor + '” sektörü için önerilen ürünler';
    }
  }
  if (sonucSatirlari.length > 0) bul('sonuc-araclari').hidden = false;
  // The answer has come: the rep starts from what it found.
  if (arama.aramaYapildi) bul('sonuc-ozeti').focus();

  yazdirmaBilgisi();
  window.addEventListener('beforeprint', yazdirmaBilgisi);

  bul('csv-indir').addEventListener('click', function () {
    indir(csvOlustur(sonucSatirlariTablosu()), sonucDosyaAdi(), 'text/csv;charset=utf-8');
    mesajVer('sonuc-mesaji', 'CSV dosyası indirildi: ' + sonucDosyaAdi());
  });

  bul('tabloyu-kopyala').addEventListener('click', function () {
    panoyaYaz(tsvOlustur(sonucSatirlariTablosu())).then(function () {
      mesajVer('sonuc-mesaji', 'Tablo panoya kopyalandı; bir tabloya yapıştırabilirsiniz.');
    }, function () {
      mesajVer('sonuc-mesaji', 'Tablo panoya kopyalanamadı. Tarayıcı izin vermedi; CSV indir düğmesini kullanın.', true);
    });
  });

  bul('yazdir').addEventListener('click', function () { window.print(); });
}

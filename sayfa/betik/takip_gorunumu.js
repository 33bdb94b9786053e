// Follow-ups on screen: the editor on a lead's row and on a result in the book, "Bugün aranacaklar", the header count.

import { gorunenAd } from './metin.js';
import {
  HIZLI_SECIMLER, bugunAranacaklar, csvGunu, gecerliGun, gecerliSaat, gunMetni, hizliTarih, icsOlustur, takipDurumu,
  takipVar, takvimDurumu
} from './takip.js';
import { defter, ekranDegeri, siraliAdaylar } from './defter_modeli.js';
import { defterDosyaAdi } from './defter_aktarim.js';
import { bul, gecikmeliKayit, hataGoster, indir, mesajVer, oge, telefonBaglantilari } from './yardimcilar.js';
import { adayiDegistir } from './defter_deposu.js';
import { tamamlamaSorusu } from './gorusme_gorunumu.js';

// What the follow-ups need of the book's list. The list puts this file's
// editor into each of its rows, so it is this file that cannot name the
// list: the wiring hands it over once, as the page comes up.
var defterListesi = {
  satiriTazele: function () {},   // (anahtar): the lead's row, if it is on screen, drawn again
  kaydedilemedi: function () {},  // (anahtar, degisiklik, hata): the change shown as not saved
  listeyiGoster: function () {}   // the list laid out again
};
export function takipListesiniBagla(liste) { defterListesi = liste; }
var notBekleyenleri = gecikmeliKayit(600);  // what to do is saved a moment after the last keystroke
var sonrakiSorulanlar = [];            // keys whose follow-up was just done: the next one is offered
var bugunImzasi = null;                // what "Bugün aranacaklar" shows now, to redraw only on a change
var BUGUN_SAYFA_BOYU = 20;
var bugunGosterilen = BUGUN_SAYFA_BOYU;

function takipMetni(k) {
  if (!takipVar(k)) return '';
  return csvGunu(k.takip_tarihi) + (k.takip_saati ? ' ' + k.takip_saati : '') +
      (k.takip_notu ? ' · ' + k.takip_notu : '');
}

// The editor: a summary that is one short line, opened for the quick
// choices, the date, the time and what to do. Each field saves itself
// alone, at once, the text a moment after the last keystroke, so that
// changing one never touches the others. The fields are made when it is
// first opened: a long book's rows stay cheap. One editor is open at a
// time, and Escape closes it.
export function takipDuzenleyici(anahtar) {
  var kutu = oge('details', 'takip');
  kutu.dataset.anahtar = anahtar;
  kutu.appendChild(oge('summary', 'takip-ozeti'));
  kutu.addEventListener('toggle', function () {
    if (!kutu.open) return;
    if (!kutu.querySelector('.takip-alanlari')) takipAlanlariniYap(kutu, anahtar);
    takipDuzenleyicisiniGuncelle(kutu, ekranDegeri(anahtar));
    Array.prototype.forEach.call(document.querySelectorAll('details.takip[open]'), function (diger) {
      if (diger !== kutu) diger.open = false;
    });
  });
  kutu.addEventListener('keydown', function (olay) {
    if (olay.key !== 'Escape' || !kutu.open) return;
    olay.preventDefault();
    var ne = kutu.querySelector('.takip-notu');
    if (ne && notBekleyenleri.bekliyor(anahtar)) takipNotunuKaydet(anahtar, ne);
    kutu.open = false;
    kutu.querySelector('summary').focus();
  });
  takipDuzenleyicisiniGuncelle(kutu, defter.adaylar.get(anahtar));
  return kutu;
}

function takipAlanlariniYap(kutu, anahtar) {
  var k = defter.adaylar.get(anahtar);
  var alanlar = oge('div', 'takip-alanlari');
  function alan(etiket, tur, sinif) {
    var l = oge('label', 'takip-alani');
    l.appendChild(oge('span', 'kucuk-yazi', etiket));
    var g = document.createElement('input');
    g.type = tur;
    g.className = sinif;
    l.appendChild(g);
    alanlar.appendChild(l);
    return g;
  }
  // The quick choices come first: they are what a rep picks most.
  var hizli = oge('div', 'hizli-secimler');
  HIZLI_SECIMLER.forEach(function (s) {
    var d = oge('button', 'kucuk hizli', s);
    d.type = 'button';
    d.addEventListener('click', function () {
      tarih.value = hizliTarih(s, gunMetni(new Date()));
      takibiKaydet(anahtar, { takip_tarihi: tarih.value }).catch(function () { /* shown as not saved */ });
    });
    hizli.appendChild(d);
  });
  alanlar.appendChild(hizli);
  var tarih = alan('Takip tarihi', 'date', 'takip-tarihi');
  tarih.setAttribute('aria-label', 'Takip tarihi: ' + gorunenAd(k));
  var saat = alan('Saat (isteğe bağlı)', 'time', 'takip-saati');
  saat.setAttribute('aria-label', 'Takip saati: ' + gorunenAd(k));
  var ne = alan('Ne yapılacak', 'text', 'takip-notu');
  ne.maxLength = 200;
  ne.placeholder = 'ör. fiyat teklifini sor';
  ne.setAttribute('aria-label', 'Takipte yapılacak: ' + gorunenAd(k));
  var kaldir = oge('button', 'kucuk takip-kaldir', 'Takibi kaldır');
  kaldir.type = 'button';
  kaldir.addEventListener('click', function () {
    notBekleyenleri.bitir(anahtar);
    tarih.value = ''; saat.value = ''; ne.value = '';
    takibiKaydet(anahtar, { takip_tarihi: '', takip_saati: '', takip_notu: '' })
        .catch(function () { /* shown as not saved */ });
  });
  alanlar.appendChild(kaldir);
  kutu.appendChild(alanlar);

  // What the rep typed is kept even before a day is chosen; without a day
  // it is no follow-up yet.
  tarih.addEventListener('change', function () {
    takibiKaydet(anahtar, { takip_tarihi: gecerliGun(tarih.value) ? tarih.value : '' })
        .catch(function () { /* shown as not saved */ });
  });
  saat.addEventListener('change', function () {
    takibiKaydet(anahtar, { takip_saati: gecerliSaat(saat.value) ? saat.value : '' })
        .catch(function () { /* shown as not saved */ });
  });
  ne.addEventListener('input', function () {
    notBekleyenleri.ertele(anahtar, function () { takipNotunuKaydet(anahtar, ne); });
  });
  ne.addEventListener('blur', function () {
    if (notBekleyenleri.bekliyor(anahtar)) takipNotunuKaydet(anahtar, ne);
  });
}

// The editor shows the follow-up as stored (or as the screen holds it when
// a write was refused); only the field the rep is in, and a text that
// waits for its save, keep what the rep typed.
export function takipDuzenleyicisiniGuncelle(kutu, k) {
  var metin = takipMetni(k);
  var d = takipDurumu(k, new Date());
  var ozet = kutu.querySelector('summary');
  ozet.textContent = metin ? 'Takip: ' + metin : 'Takip ekle';
  ozet.classList.toggle('geciken', d === 'geciken');
  ozet.classList.toggle('bugun', d === 'bugun');
  if (!kutu.querySelector('.takip-alanlari') || !k) return;
  function doldur(sinif, deger) {
    var g = kutu.querySelector(sinif);
    if (g !== document.activeElement && g.value !== deger) g.value = deger;
  }
  doldur('.takip-tarihi', takipVar(k) ? k.takip_tarihi : '');
  doldur('.takip-saati', k.takip_saati);
  if (!notBekleyenleri.bekliyor(kutu.dataset.anahtar)) doldur('.takip-notu', k.takip_notu);
}

function takipNotunuKaydet(anahtar, ne) {
  notBekleyenleri.bitir(anahtar);
  takibiKaydet(anahtar, { takip_notu: ne.value.trim() }).catch(function () { /* shown as not saved */ });
}

// Stores a follow-up; every place that shows the lead follows. A refused
// write is shown as not saved, as any other change of a lead.
function takibiKaydet(anahtar, degisiklik) {
  var k = ekranDegeri(anahtar);
  if (k && Object.keys(degisiklik).every(function (al) { return k[al] === degisiklik[al]; }) &&
      !defter.kaydedilmemis.has(anahtar)) {
    return Promise.resolve(k);
  }
  return adayiDegistir(anahtar, degisiklik).then(function (yeni) {
    var bekleyen = defter.kaydedilmemis.get(anahtar);
    if (bekleyen) {
      Object.keys(degisiklik).forEach(function (al) { delete bekleyen[al]; });
      if (!Object.keys(bekleyen).length) defter.kaydedilmemis.delete(anahtar);
    }
    if (!defter.kaydedilmemis.size) hataGoster('');
    takipGorunumleriniGuncelle(anahtar);
    siralamayiTazele();
    return yeni;
  }, function (e) {
    defterListesi.kaydedilemedi(anahtar, degisiklik, e);
    takipGorunumleriniGuncelle(anahtar);
    throw e;
  });
}

function takipGorunumleriniGuncelle(anahtar) {
  var k = ekranDegeri(anahtar);
  if (k) defterListesi.satiriTazele(anahtar);
  Array.prototype.forEach.call(document.querySelectorAll('#sonuc-tablosu details.takip'), function (kutu) {
    if (kutu.dataset.anahtar === anahtar && k) takipDuzenleyicisiniGuncelle(kutu, k);
  });
  bugunuGoster();
}

// A result already in the book shows the book's status, and its
// follow-up can be set right there.
export function durumHucresiniGoster(tr, anahtar, k) {
  var hucre = tr.querySelector('td.durum');
  var metin = hucre.querySelector('.durum-metni');
  if (!metin) {
    hucre.textContent = '';
    metin = oge('span', 'durum-metni');
    hucre.appendChild(metin);
  }
  metin.textContent = k ? k.durum : tr.dataset.durum;
  var takip = hucre.querySelector('details.takip');
  if (k && !takip) {
    takip = takipDuzenleyici(anahtar);
    hucre.appendChild(takip);
  }
  if (takip) {
    takip.hidden = !k;
    if (k) takipDuzenleyicisiniGuncelle(takip, k);
  }
}

// ---- The book's order ------------------------------------------------------

// The newest change goes on top, but never while the rep is in the list:
// rows that move under the cursor lose the place and the focus. The list
// is laid out again once the focus has left it.
var siralamaBekliyor = false;

export function siralamayiTazele() {
  var govde = bul('defter-satirlari');
  if (govde.contains(document.activeElement)) { siralamaBekliyor = true; return; }
  siralamaBekliyor = false;
  defterListesi.listeyiGoster();
}

export function siralamayiKur() {
  var govde = bul('defter-satirlari');
  govde.addEventListener('focusout', function () {
    // After the focus has moved: a window that loses the focus keeps it here.
    window.setTimeout(function () {
      if (siralamaBekliyor && !govde.contains(document.activeElement)) siralamayiTazele();
    }, 0);
  });
}

// ---- Today's calls -----------------------------------------------------------

export function bugunuGoster() {
  var simdiki = new Date();
  var liste = bugunAranacaklar(siraliAdaylar().map(function (g) {
    return { anahtar: g.anahtar, k: ekranDegeri(g.anahtar) };
  }), simdiki);
  sonrakiSorulanlar = sonrakiSorulanlar.filter(function (a) {
    return defter.adaylar.has(a) && !takipVar(defter.adaylar.get(a));
  });
  var gosterilecek = liste.slice(0, bugunGosterilen);
  var imza = JSON.stringify([gosterilecek.map(function (g) {
    return [g.anahtar, g.durum, takipMetni(g.k), g.k.telefon, g.k.firma_adi];
  }), sonrakiSorulanlar, liste.length]);
  var bugunSayaci = bul('bugun-sayaci');
  bugunSayaci.textContent = 'Bugün ' + liste.length + ' arama';
  bugunSayaci.hidden = liste.length === 0;
  if (imza === bugunImzasi) return;
  bugunImzasi = imza;
  var kap = bul('bugun-listesi');
  var odak = document.activeElement && kap.contains(document.activeElement) ?
      document.activeElement.closest('li') : null;
  var odakAnahtari = odak ? odak.dataset.anahtar : null;
  kap.textContent = '';
  gosterilecek.forEach(function (g) { kap.appendChild(bugunSatiri(g)); });
  sonrakiSorulanlar.forEach(function (a) { kap.appendChild(sonrakiTakipSorusu(a)); });
  bul('bugun-bos').hidden = kap.children.length > 0;
  var daha = bul('bugun-daha');
  daha.hidden = gosterilecek.length >= liste.length;
  daha.textContent = 'Daha fazla göster (' + (liste.length - gosterilecek.length) + ' kaldı)';
  if (odakAnahtari) {
    var ayni = bugunSatiriBul(odakAnahtari, '');
    if (ayni) ayni.querySelector('button').focus();
  }
}

// The list's item for a lead, of that class ('' any).
function bugunSatiriBul(anahtar, sinif) {
  return Array.prototype.find.call(bul('bugun-listesi').children, function (li) {
    return li.dataset.anahtar === anahtar && (!sinif || li.classList.contains(sinif));
  }) || null;
}

function bugunSatiri(g) {
  var k = g.k;
  var li = oge('li', g.durum === 'geciken' ? 'geciken' : '');
  li.dataset.anahtar = g.anahtar;
  var bas = oge('div', 'bugun-basi');
  bas.appendChild(oge('strong', 'ad', gorunenAd(k)));
  var ne = g.durum === 'geciken' ? 'Gecikti: ' + csvGunu(k.takip_tarihi) + (k.takip_saati ? ' ' + k.takip_saati : '') :
      'Bugün' + (k.takip_saati ? ' ' + k.takip_saati : '');
  bas.appendChild(oge('span', 'zaman', ne));
  li.appendChild(bas);
  if (k.takip_notu) li.appendChild(oge('span', 'kucuk-yazi yapilacak', k.takip_notu));
  var alt = oge('div', 'bugun-eylemleri');
  alt.appendChild(telefonBaglantilari(k.telefon));
  var tamam = oge('button', 'kucuk tamam', 'Tamamlandı');
  tamam.type = 'button';
  tamam.setAttribute('aria-label', gorunenAd(k) + ' araması tamamlandı');
  tamam.addEventListener('click', function () { takibiTamamla(li, g.anahtar, k); });
  alt.appendChild(tamam);
  li.appendChild(alt);
  return li;
}

// Done asks how the call went, logs it and clears the follow-up, then
// offers the next one for the same lead.
function takibiTamamla(li, anahtar, k) {
  tamamlamaSorusu(li, anahtar, k, function () {
    if (sonrakiSorulanlar.indexOf(anahtar) < 0) sonrakiSorulanlar.push(anahtar);
    bugunuGoster();
    var soru = bugunSatiriBul(anahtar, 'sonraki');
    if (soru) soru.querySelector('button').focus();
  });
}

function sonrakiTakipSorusu(anahtar) {
  var k = defter.adaylar.get(anahtar);
  var li = oge('li', 'sonraki');
  li.dataset.anahtar = anahtar;
  li.appendChild(oge('span', '', '“' + gorunenAd(k) + '” tamamlandı. Sonraki takip: '));
  var secenekler = oge('span', 'hizli-secimler');
  HIZLI_SECIMLER.concat(['Gerek yok']).forEach(function (s) {
    var d = oge('button', 'kucuk hizli', s);
    d.type = 'button';
    d.addEventListener('click', function () {
      sonrakiSorulanlar = sonrakiSorulanlar.filter(function (a) { return a !== anahtar; });
      var sonra = function () {
        bugunuGoster();
        var ilk = bul('bugun-listesi').querySelector('button');
        (ilk || bul('bugun-basligi')).focus();
      };
      if (s === 'Gerek yok') { sonra(); return; }
      var gun = hizliTarih(s, gunMetni(new Date()));
      takibiKaydet(anahtar, { takip_tarihi: gun, takip_saati: '', takip_notu: '' }).then(function () {
        mesajVer('defter-mesaji', '“' + gorunenAd(k) + '” için sonraki takip: ' + csvGunu(gun) + '.');
        sonra();
      }, sonra);
    });
    secenekler.appendChild(d);
  });
  li.appendChild(secenekler);
  return li;
}

// Drawn again even when nothing changed: for the page's benchmark.
export function bugunuYenidenCiz() {
  bugunImzasi = null;
  bugunuGoster();
}

// The day turns while the page is open: the list follows the clock.
export function bugunuKur() {
  window.setInterval(bugunuGoster, 60 * 1000);
  bul('bugun-daha').addEventListener('click', function () {
    bugunGosterilen += BUGUN_SAYFA_BOYU;
    bugunuGoster();
  });
}

// ---- The calendar file -------------------------------------------------------

export function takvimeAktar() {
  var simdiki = new Date();
  var liste = siraliAdaylar().filter(function (g) { return takvimDurumu(g.k, simdiki); });
  var etkin = liste.filter(function (g) { return takipVar(g.k); }).length;
  if (!liste.length) {
    mesajVer('defter-mesaji', 'Takvime aktarılacak takip yok. Bir adaya takip tarihi verin.', true);
    return;
  }
  var ad = defterDosyaAdi('ics').replace(/^dorvek_defter/, 'dorvek_takip');
  indir(icsOlustur(liste, simdiki), ad, 'text/calendar;charset=utf-8');
  var iptal = liste.length - etkin;
  mesajVer('defter-mesaji', etkin + ' takip takvim dosyasına aktarıldı' +
      (iptal ? ', ' + iptal + ' tamamlanan ya da kaldırılan takip takvimden iptal edilecek' : '') + ': ' + ad);
}

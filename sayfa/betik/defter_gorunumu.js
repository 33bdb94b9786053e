// The lead book on screen: counts, filters, the rows with status and note, unreadable records, and the book's marks on the results.

import { gorunenAd, haritaLinkiMi } from './metin.js';
import { DURUMLAR, anahtarBul, aramaMetni, defter, durumSayilari, ekranDegeri, suzulmus } from './defter_modeli.js';
import { bul, gecikmeliKayit, hataGoster, mesajVer, oge, tarihMetni, telefonBaglantilari } from './yardimcilar.js';
import { adayiDegistir, adayiSil, defterHatasi, deftereEkle, geriAl } from './defter_deposu.js';
import { bilinenArama, kayitlariOku, sonucSatirlari } from './sonuclar.js';
import { gorusmeKutusu, gorusmeKutusunuGuncelle, sonucGorusmesiniGoster } from './gorusme_gorunumu.js';
import {
  bugunuGoster, durumHucresiniGoster, siralamayiTazele, takipDuzenleyici, takipDuzenleyicisiniGuncelle
} from './takip_gorunumu.js';
import { kaliciligiIste, yedegiGoster } from './yedek_gorunumu.js';
import { ekipDefteriDegisti, ekipIsaretiniGoster, ekipSuzgeci, ekipSuzgeciniKoy } from './ekip_isaretleri.js';

var SAYFA_BOYU = 50;
export var ILK_SATIRLAR = SAYFA_BOYU;  // the newest leads drawn before the rest of the book is read

var satirlar = new Map();  // key -> its row, made once and kept up to date
var gosterilen = SAYFA_BOYU;
var notBekleyenleri = gecikmeliKayit(600);  // a note is saved a moment after the last keystroke
var suzgecMetni = '';
var suzgecDurumu = '';
var suzgecTakibi = '';
var suzgecGorusmesi = '';
var DURUM_KALIBI = null;
var sonucAnahtarlari = [];
var ekleHatalari = new Set();  // keys of results whose adding failed
var GERI_AL_SURESI_MS = 20000;
var geriAlZamanlayicisi = null;
var geriAlinacak = null;       // the steps of the last change that can be undone (see geriAl)
var okunuyor = false;          // only the first rows are in memory: the rest of the book is being read

function tarihGoster(z) {
  var t = new Date(z);
  return isNaN(t.getTime()) ? z : tarihMetni(t);
}

function durumSecimi(secili) {
  if (!DURUM_KALIBI) {
    DURUM_KALIBI = document.createElement('select');
    DURUMLAR.forEach(function (d) {
      var o = oge('option', '', d);
      o.value = d;
      DURUM_KALIBI.appendChild(o);
    });
  }
  var sec = DURUM_KALIBI.cloneNode(true);
  if (DURUMLAR.indexOf(secili) < 0) {
    var o = oge('option', '', secili);
    o.value = secili;
    sec.appendChild(o);
  }
  sec.value = secili;
  return sec;
}

// A change the store refused stays on screen marked as not saved; `satir`
// is the lead's row, when not the one on screen.
export function kaydedilemedi(anahtar, degisiklik, hata, satir = satirlar.get(anahtar)) {
  var bekleyen = defter.kaydedilmemis.get(anahtar) || {};
  Object.keys(degisiklik).forEach(function (al) { bekleyen[al] = degisiklik[al]; });
  defter.kaydedilmemis.set(anahtar, bekleyen);
  hataGoster('Değişiklik kaydedilmedi: ' + defterHatasi(hata) +
      ' Ekranda “Kaydedilmedi” olarak işaretlendi; sayfayı kapatırsanız kaybolur.');
  if (satir) satiriGuncelle(satir, anahtar);
}

function kaydet(anahtar, degisiklik, satir) {
  satir.querySelector('.kayit-durumu').textContent = 'Kaydediliyor…';
  return adayiDegistir(anahtar, degisiklik).then(function () {
    var bekleyen = defter.kaydedilmemis.get(anahtar);
    if (bekleyen) {
      Object.keys(degisiklik).forEach(function (al) { if (bekleyen[al] === degisiklik[al]) delete bekleyen[al]; });
      if (!Object.keys(bekleyen).length) defter.kaydedilmemis.delete(anahtar);
    }
    if (!defter.kaydedilmemis.size) hataGoster('');
    satiriGuncelle(satir, anahtar);
    satir.querySelector('.kayit-durumu').textContent = 'Kaydedildi';
    sayilariGoster();
    isaretleriGoster();
    bugunuGoster();
    siralamayiTazele();
  }, function (e) {
    kaydedilemedi(anahtar, degisiklik, e, satir);
  });
}

function notuKaydet(anahtar, satir) {
  notBekleyenleri.bitir(anahtar);
  var alan = satir.querySelector('textarea');
  var k = ekranDegeri(anahtar);
  if (!k || (alan.value === k.not && !defter.kaydedilmemis.has(anahtar))) return;
  kaydet(anahtar, { not: alan.value }, satir);
}

function satirYap(anahtar) {
  var k = defter.adaylar.get(anahtar);
  var tr = document.createElement('tr');
  tr.dataset.anahtar = anahtar;

  var firma = oge('td', 'firma');
  firma.dataset.etiket = 'Firma';
  firma.appendChild(oge('strong', 'ad'));
  firma.appendChild(oge('span', 'kucuk-yazi arama-bilgisi'));
  tr.appendChild(firma);

  var tel = oge('td', 'telefon');
  tel.dataset.etiket = 'Telefon';
  tel.appendChild(telefonBaglantilari(k.telefon));
  if (k.telefon === '-' || !k.telefon) tel.classList.add('bos-alan');
  tr.appendChild(tel);

  var durum = oge('td', 'durum');
  durum.dataset.etiket = 'Durum';
  var sec = durumSecimi(k.durum);
  sec.setAttribute('aria-label', 'Durum: ' + gorunenAd(k));
  sec.addEventListener('change', function () { kaydet(anahtar, { durum: sec.value }, tr); });
  durum.appendChild(sec);
  durum.appendChild(takipDuzenleyici(anahtar));
  tr.appendChild(durum);

  var not = oge('td', 'not');
  not.dataset.etiket = 'Not';
  var alan = document.createElement('textarea');
  alan.rows = 2;
  alan.maxLength = 5000;
  alan.placeholder = 'Not ekleyin';
  alan.setAttribute('aria-label', 'Not: ' + gorunenAd(k));
  alan.addEventListener('input', function () {
    notBekleyenleri.ertele(anahtar, function () { notuKaydet(anahtar, tr); });
    tr.querySelector('.kayit-durumu').textContent = 'Yazılıyor…';
  });
  alan.addEventListener('blur', function () { notuKaydet(anahtar, tr); });
  not.appendChild(alan);
  not.appendChild(oge('span', 'kayit-durumu'));
  tr.appendChild(not);

  var tarih = oge('td', 'tarihler');
  tarih.dataset.etiket = 'Tarihler';
  tarih.appendChild(oge('span', 'kucuk-yazi eklenme'));
  tarih.appendChild(oge('span', 'kucuk-yazi degisim'));
  tr.appendChild(tarih);

  var harita = oge('td', 'harita');
  harita.dataset.etiket = 'Harita';
  if (haritaLinkiMi(k.link)) {
    var a = oge('a', '', 'Haritada aç');
    a.href = k.link;
    a.target = '_blank';
    a.rel = 'noopener noreferrer';
    harita.appendChild(a);
  } else {
    harita.textContent = k.link;
    if (!k.link || k.link === '-') harita.classList.add('bos-alan');
  }
  tr.appendChild(harita);

  var islemler = oge('td', 'islemler');
  islemler.dataset.etiket = 'İşlem';
  islemler.appendChild(gorusmeKutusu(anahtar));
  var sil = oge('button', 'kucuk tehlike', 'Sil');
  sil.type = 'button';
  sil.setAttribute('aria-label', gorunenAd(k) + ' adayını defterden sil');
  sil.addEventListener('click', function () {
    var ad = gorunenAd(defter.adaylar.get(anahtar));
    if (!window.confirm('“' + ad + '” defterden silinsin mi? Durumu ve notu da silinir.')) return;
    adayiSil(anahtar).then(function (deger) {
      satirlar.delete(anahtar);
      mesajVer('defter-mesaji', 'Aday defterden silindi.');
      defteriGoster();
      geriAlmayiSun('“' + ad + '” defterden silindi.', [{ anahtar: anahtar, onceki: deger, sonraki: '' }], true);
    }, function (e) {
      hataGoster('Aday silinemedi: ' + defterHatasi(e));
    });
  });
  islemler.appendChild(sil);
  var kaydedilmedi = oge('span', 'kaydedilmedi', 'Kaydedilmedi');
  kaydedilmedi.hidden = true;
  islemler.appendChild(kaydedilmedi);
  tr.appendChild(islemler);

  satiriGuncelle(tr, anahtar);
  return tr;
}

// A lead's row, if it is on screen, drawn again.
export function satiriTazele(anahtar) {
  var tr = satirlar.get(anahtar);
  if (tr) satiriGuncelle(tr, anahtar);
}

function satiriGuncelle(tr, anahtar) {
  var k = ekranDegeri(anahtar);
  if (!k) return;
  tr.querySelector('.ad').textContent = gorunenAd(k);
  tr.querySelector('.arama-bilgisi').textContent = [k.sektor, k.il_ilce].filter(Boolean).join(' · ');
  var sec = tr.querySelector('select');
  if (sec.value !== k.durum) {
    if (DURUMLAR.indexOf(k.durum) < 0 && !Array.prototype.some.call(sec.options, function (o) { return o.value === k.durum; })) {
      var o = oge('option', '', k.durum);
      o.value = k.durum;
      sec.appendChild(o);
    }
    sec.value = k.durum;
  }
  var alan = tr.querySelector('textarea');
  // While the rep types here, another tab's copy of the note waits: this
  // text is saved in a moment and is the later change.
  if (document.activeElement !== alan && !notBekleyenleri.bekliyor(anahtar) && alan.value !== k.not) alan.value = k.not;
  tr.querySelector('.eklenme').textContent = 'Eklendi: ' + tarihGoster(k.eklenme);
  tr.querySelector('.degisim').textContent = 'Değişti: ' + tarihGoster(k.degisim);
  takipDuzenleyicisiniGuncelle(tr.querySelector('details.takip'), k);
  gorusmeKutusunuGuncelle(tr.querySelector('.gorusme'), k);
  var kaydedilmemis = defter.kaydedilmemis.has(anahtar);
  tr.classList.toggle('kaydedilmemis', kaydedilmemis);
  tr.querySelector('.kaydedilmedi').hidden = !kaydedilmemis;
  if (kaydedilmemis) tr.querySelector('.kayit-durumu').textContent = 'Kaydedilmedi';
  ekipIsaretiniGoster(tr, anahtar);
}

export function sayilariGoster() {
  var sayilar = durumSayilari();
  var liste = bul('defter-sayilari');
  liste.textContent = '';
  var sec = bul('defter-durum');
  var onceki = sec.value;
  sec.textContent = '';
  var hepsi = oge('option', '', 'Tüm durumlar (' + defter.adaylar.size + ')');
  hepsi.value = '';
  sec.appendChild(hepsi);
  Object.keys(sayilar).forEach(function (d) {
    var li = oge('li', '', d + ': ');
    li.dataset.durum = d;
    li.appendChild(oge('strong', '', String(sayilar[d])));
    liste.appendChild(li);
    var o = oge('option', '', d + ' (' + sayilar[d] + ')');
    o.value = d;
    sec.appendChild(o);
  });
  sec.value = onceki;
  if (sec.value !== onceki) { sec.value = ''; suzgecDurumu = ''; }
}

function hamMetin(deger) {
  var m;
  try { m = JSON.stringify(deger); } catch (e) { m = undefined; }
  if (m === undefined) m = String(deger);
  return m.length > 400 ? m.slice(0, 400) + '…' : m;
}

function bozuklariGoster() {
  var kutu = bul('bozuk-kayitlar');
  var liste = bul('bozuk-listesi');
  liste.textContent = '';
  defter.bozuklar.forEach(function (deger, anahtar) {
    var li = document.createElement('li');
    li.appendChild(oge('strong', '', String(anahtar)));
    li.appendChild(oge('span', 'kucuk-yazi bozuk', hamMetin(deger)));
    var sil = oge('button', 'kucuk tehlike', 'Kaydı sil');
    sil.type = 'button';
    sil.setAttribute('aria-label', 'Okunamayan kaydı sil: ' + String(anahtar));
    sil.addEventListener('click', function () {
      if (!window.confirm('Bu okunamayan kayıt defterden silinsin mi?')) return;
      adayiSil(anahtar).then(function (eski) {
        mesajVer('defter-mesaji', 'Okunamayan kayıt silindi.');
        defteriGoster();
        geriAlmayiSun('Okunamayan kayıt silindi.', [{ anahtar: anahtar, onceki: eski, sonraki: '' }], true);
      }, function (e) {
        hataGoster('Kayıt silinemedi: ' + defterHatasi(e));
      });
    });
    li.appendChild(sil);
    liste.appendChild(li);
  });
  kutu.hidden = defter.bozuklar.size === 0;
}

// Only the first rows of what the filter keeps are on the page: a long
// book stays as quick to filter as a short one.
export function listeyiGoster() {
  var govde = bul('defter-satirlari');
  var liste = ekipSuzgeci(suzulmus(suzgecMetni, suzgecDurumu, suzgecTakibi, undefined, suzgecGorusmesi));
  var parca = document.createDocumentFragment();
  var n = Math.min(liste.length, gosterilen);
  for (var i = 0; i < n; i++) {
    var a = liste[i].anahtar;
    var tr = satirlar.get(a);
    if (!tr) { tr = satirYap(a); satirlar.set(a, tr); }
    parca.appendChild(tr);
  }
  govde.textContent = '';
  govde.appendChild(parca);
  var toplam = defter.adaylar.size;
  bul('defter-ozeti').textContent = okunuyor ? 'Defter okunuyor…' + (n ? ' En son değişen ' + n + ' aday gösteriliyor.' : '') :
      toplam === 0 ? 'Defter boş. Sonuçlardaki “Deftere ekle” ile aday ekleyin.' :
      liste.length === toplam ? toplam + ' aday' + (n < liste.length ? ', ilk ' + n + ' gösteriliyor' : '') + '.' :
      liste.length + ' / ' + toplam + ' aday süzgece uyuyor' + (n < liste.length ? ', ilk ' + n + ' gösteriliyor' : '') + '.';
  var daha = bul('defter-daha');
  daha.hidden = okunuyor || n >= liste.length;
  daha.textContent = 'Daha fazla göster (' + (liste.length - n) + ' kaldı)';
}

// The newest rows of a long book, drawn while the rest of it is read (see
// defteriAc): the counts, today's calls and the marks wait for the whole
// book, which defteriGoster then draws.
export function ilkSatirlariGoster() {
  okunuyor = true;
  listeyiGoster();
}

export function defteriGoster() {
  okunuyor = false;
  satirlar.forEach(function (tr, anahtar) {
    if (defter.adaylar.has(anahtar)) satiriGuncelle(tr, anahtar); else satirlar.delete(anahtar);
  });
  sayilariGoster();
  listeyiGoster();
  bozuklariGoster();
  isaretleriGoster();
  bugunuGoster();
  yedegiGoster();
  ekipDefteriDegisti();
  aramayiHazirla();
}

// The search text of every lead made ahead, a slice at a time once the
// book is on screen, so that the rep's first keystroke in "Defterde ara"
// finds it made (one made before is not made again).
var ARAMA_DILIMI = 5000;
var aramaHazirlaniyor = false;

function aramayiHazirla() {
  if (aramaHazirlaniyor) return;
  aramaHazirlaniyor = true;
  var adaylar = Array.from(defter.adaylar.values());
  var i = 0;
  function dilim() {
    for (var son = Math.min(adaylar.length, i + ARAMA_DILIMI); i < son; i++) aramaMetni(adaylar[i]);
    if (i < adaylar.length) window.setTimeout(dilim, 0); else aramaHazirlaniyor = false;
  }
  window.setTimeout(dilim, 0);
}

export function defterSuzgecleriniKur() {
  bul('defter-ara').addEventListener('input', function () {
    suzgecMetni = this.value;
    gosterilen = SAYFA_BOYU;
    listeyiGoster();
  });
  bul('defter-durum').addEventListener('change', function () {
    suzgecDurumu = this.value;
    gosterilen = SAYFA_BOYU;
    listeyiGoster();
  });
  bul('defter-takip').addEventListener('change', function () {
    suzgecTakibi = this.value;
    gosterilen = SAYFA_BOYU;
    listeyiGoster();
  });
  bul('defter-gorusme').addEventListener('change', function () {
    suzgecGorusmesi = this.value;
    gosterilen = SAYFA_BOYU;
    listeyiGoster();
  });
  bul('defter-ekip').addEventListener('change', function () {
    ekipSuzgeciniKoy(this.value);
    gosterilen = SAYFA_BOYU;
    listeyiGoster();
  });
  bul('defter-daha').addEventListener('click', function () {
    gosterilen += SAYFA_BOYU;
    listeyiGoster();
  });
}

// ---- Undo ------------------------------------------------------------------

// Says what was just done, with "Geri al" for a while: the steps go back
// whole (see geriAl). `odakla` puts the focus on the button, for a change
// whose own control has gone with it (a deleted row's "Sil").
function geriAlmayiSun(metin, adimlar, odakla) {
  var kutu = bul('geri-al');
  geriAlinacak = adimlar;
  bul('geri-al-metni').textContent = metin;
  kutu.hidden = false;
  window.clearTimeout(geriAlZamanlayicisi);
  geriAlZamanlayicisi = window.setTimeout(geriAlmayiKapat, GERI_AL_SURESI_MS);
  if (odakla) bul('geri-al-dugmesi').focus();
}

function geriAlmayiKapat() {
  window.clearTimeout(geriAlZamanlayicisi);
  geriAlinacak = null;
  var kutu = bul('geri-al');
  var odaktaydi = kutu.contains(document.activeElement);
  kutu.hidden = true;
  if (odaktaydi) bul('defter-basligi').focus();
}

export function geriAlmayiKur() {
  bul('geri-al-dugmesi').addEventListener('click', function () {
    var adimlar = geriAlinacak;
    if (!adimlar) return;
    geriAlmayiKapat();
    geriAl(adimlar).then(function (geriAlinan) {
      mesajVer('defter-mesaji', geriAlinan.length === adimlar.length ? 'Geri alındı.' :
          'Geri alındı; ' + (adimlar.length - geriAlinan.length) + ' aday o arada değiştiği için olduğu gibi kaldı.');
      defteriGoster();
      var tr = adimlar.length === 1 ? satirlar.get(adimlar[0].anahtar) : null;
      if (tr && tr.isConnected) tr.querySelector('button.tehlike').focus();
      else bul('defter-basligi').focus();
    }, function (e) {
      hataGoster('Geri alınamadı: ' + defterHatasi(e));
    });
  });
}

// ---- Marks and buttons on the results ------------------------------------

export function isaretleriGoster() {
  var eklenecek = 0;
  sonucSatirlari.forEach(function (tr, i) {
    var hucre = tr.querySelector('td.eylem');
    var anahtar = sonucAnahtarlari[i];
    var k = defter.adaylar.has(anahtar) ? ekranDegeri(anahtar) : null;
    var durum = k ? k.durum : (defter.bozuklar.has(anahtar) ? 'okunamayan kayıt' : '');
    var isaret = hucre.querySelector('.isaret');
    var dugme = hucre.querySelector('button.ekle');
    durumHucresiniGoster(tr, anahtar, k);
    sonucGorusmesiniGoster(tr, anahtar, k);
    ekipIsaretiniGoster(tr, anahtar);
    isaret.textContent = durum ? 'Defterde: ' + durum : '';
    isaret.hidden = !durum;
    dugme.hidden = !!durum;
    hucre.querySelector('.kaydedilmedi').hidden = !!durum || !ekleHatalari.has(anahtar);
    if (!durum) eklenecek++;
  });
  var hepsi = bul('tumunu-ekle');
  hepsi.hidden = sonucSatirlari.length === 0;
  hepsi.disabled = eklenecek === 0;
}

// After an add the focus stays where the rep works: the next row's button,
// or else the row's new mark.
function eklemedenSonraOdakla(i) {
  for (var j = i + 1; j < sonucSatirlari.length; j++) {
    var d = sonucSatirlari[j].querySelector('td.eylem button.ekle');
    if (!d.hidden) { d.focus(); return; }
  }
  var isaret = sonucSatirlari[i].querySelector('td.eylem .isaret');
  if (!isaret.hidden) {
    isaret.tabIndex = -1;
    isaret.focus();
  }
}

// Adds results to the book and says how it went; a failed add is marked
// on its row. Resolves once it is shown, whether it was stored or not.
function sonuclariEkle(kayitlar) {
  var anahtarlar = kayitlar.map(anahtarBul);
  return deftereEkle(kayitlar, bilinenArama).then(function (sonuc) {
    if (sonuc.eklenen.length) kaliciligiIste();
    anahtarlar.forEach(function (a) { ekleHatalari.delete(a); });
    var m = sonuc.eklenen.length + ' aday deftere eklendi';
    if (sonuc.vardi.length) m += ', ' + sonuc.vardi.length + ' aday zaten defterdeydi';
    mesajVer('sonuc-mesaji', m + '.');
    hataGoster('');
    defteriGoster();
    if (sonuc.eklenen.length > 1) {
      geriAlmayiSun(sonuc.eklenen.length + ' aday deftere eklendi.', sonuc.eklenen.map(function (a) {
        return { anahtar: a, onceki: undefined, sonraki: defter.adaylar.get(a).degisim };
      }));
    }
  }, function (e) {
    anahtarlar.forEach(function (a) { if (!defter.adaylar.has(a)) ekleHatalari.add(a); });
    mesajVer('sonuc-mesaji', 'Deftere eklenemedi: ' + defterHatasi(e) + ' Aday kaydedilmedi.', true);
    hataGoster('Deftere eklenemedi: ' + defterHatasi(e));
    isaretleriGoster();
  });
}

export function sonucDugmeleriniKur() {
  sonucAnahtarlari = kayitlariOku().map(anahtarBul);
  if (sonucSatirlari.length) {
    var baslik = oge('th', 'eylem', 'Defter');
    baslik.scope = 'col';
    document.querySelector('#sonuc-tablosu thead tr').appendChild(baslik);
  }
  sonucSatirlari.forEach(function (tr, i) {
    var hucre = oge('td', 'eylem');
    hucre.dataset.etiket = 'Defter';
    var dugme = oge('button', 'kucuk ekle', 'Deftere ekle');
    dugme.type = 'button';
    dugme.setAttribute('aria-label', gorunenAd({ firma_adi: tr.dataset.firmaAdi }) + ' adayını deftere ekle');
    dugme.addEventListener('click', function () {
      sonuclariEkle([kayitlariOku()[i]]).then(function () { eklemedenSonraOdakla(i); });
    });
    hucre.appendChild(dugme);
    hucre.appendChild(oge('span', 'isaret'));
    // Shown only once an add has failed: never before the book is read.
    var kaydedilmedi = oge('span', 'kaydedilmedi', 'Kaydedilmedi');
    kaydedilmedi.hidden = true;
    hucre.appendChild(kaydedilmedi);
    tr.appendChild(hucre);
  });
  bul('tumunu-ekle').addEventListener('click', function () {
    sonuclariEkle(kayitlariOku()).then(function () { bul('sonuc-ozeti').focus(); });
  });
}

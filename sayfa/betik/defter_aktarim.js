// The book's files: its CSV and JSON backup, and reading such a file back into leads; no DOM, no storage.

import { ALANLAR, BASLIKLAR } from './sayfa_verisi.js';
import { bugun, csvCoz, csvOlustur, disaAktarilan, dosyaAdi, hucreyiCoz, katla } from './metin.js';
import { csvGunu, csvGunuCoz, csvSaatiCoz, csvZamani, csvZamaniniCoz } from './takip.js';
import { sonGorusme } from './gorusme.js';
import { KAYIT_SEMASI, defter, dosyadakiBilgi, dosyadanAday, kaydiCoz, siraliAdaylar } from './defter_modeli.js';

export var DEFTER_BASLIKLARI = BASLIKLAR.concat(['Sektör', 'İl / İlçe', 'Not', 'Eklenme', 'Son Değişiklik', 'Takip Tarihi',
                                          'Takip Saati', 'Takip Notu']);
export var DEFTER_SUTUNLARI = ALANLAR.concat(['sektor', 'il_ilce', 'not', 'eklenme', 'degisim', 'takip_tarihi', 'takip_saati',
                                       'takip_notu']);

// The dates as Turkish Excel shows and reads them, in the rep's own time;
// the JSON backup keeps the exact ISO times.
var CSV_YAZIMI = { eklenme: csvZamani, degisim: csvZamani, takip_tarihi: csvGunu };
var CSV_OKUMASI = { eklenme: csvZamaniniCoz, degisim: csvZamaniniCoz, takip_tarihi: csvGunuCoz, takip_saati: csvSaatiCoz };

// The call log in the CSV, for the spreadsheet: the last call and how many.
// Only the JSON backup keeps every call, and reads them back.
var GORUSME_BASLIKLARI = ['Son Görüşme', 'Son Görüşme Sonucu', 'Görüşme Sayısı'];

export function defterCsv() {
  return csvOlustur([DEFTER_BASLIKLARI.concat(GORUSME_BASLIKLARI)].concat(siraliAdaylar().map(function (g) {
    var son = sonGorusme(g.k);
    return DEFTER_SUTUNLARI.map(function (al) {
      return CSV_YAZIMI[al] ? CSV_YAZIMI[al](g.k[al]) : disaAktarilan(al, g.k[al]);
    }).concat([son ? csvZamani(son.zaman) : '', son ? son.sonuc : '', String(g.k.gorusmeler.length)]);
  })));
}

// A record nested deeper than this is no lead of ours: writing it, the
// browser would run out of stack, and with indentation a few kilobytes of
// it would make megabytes of every backup.
var EN_DERIN = 64;

function cokDerinMi(deger) {
  var yigin = [[deger, 0]];
  while (yigin.length) {
    var c = yigin.pop();
    if (!c[0] || typeof c[0] !== 'object') continue;
    if (c[1] >= EN_DERIN) return true;
    var ic = c[0];
    Object.keys(ic).forEach(function (a) { yigin.push([ic[a], c[1] + 1]); });
  }
  return false;
}

// The backup: one lead to a line, so that it stays as small as its data
// and can be read back in parts. An unreadable record that cannot be
// written (nested too deep) stays in the book and out of the file.
export function defterJson() {
  var satirlar = siraliAdaylar().map(function (g) { return JSON.stringify(g.k); });
  var bozuklar = [];
  defter.bozuklar.forEach(function (deger, anahtar) {
    if (cokDerinMi(deger)) return;
    try { bozuklar.push(JSON.stringify({ anahtar: anahtar, deger: deger })); } catch (e) { /* left out, as above */ }
  });
  var bas = JSON.stringify({ bicim: 'dorvek-defter', sema: KAYIT_SEMASI, olusturulma: new Date().toISOString() });
  return bas.slice(0, -1) + ',"adaylar":[\n' + satirlar.join(',\n') + '\n],"okunamayanlar":[\n' +
      bozuklar.join(',\n') + '\n]}\n';
}

export function defterDosyaAdi(uzanti) { return dosyaAdi(['dorvek_defter', bugun()], uzanti); }

export function csvAdaylari(metin) {
  var satirlar = csvCoz(metin);
  if (!satirlar.length) return { adaylar: [], bozuk: 0 };
  var basliklar = satirlar[0].map(function (b) { return katla(hucreyiCoz(b).trim()); });
  var sutun = {};
  DEFTER_SUTUNLARI.forEach(function (al, i) {
    var yer = basliklar.indexOf(katla(DEFTER_BASLIKLARI[i]));
    if (yer >= 0) sutun[al] = yer;
  });
  if (sutun.firma_adi === undefined) throw new Error('Dosyada “Firma Adı” sütunu yok.');
  var adaylar = [], bozuk = 0, gecersiz = 0;
  satirlar.slice(1).forEach(function (s) {
    if (s.length === 1 && s[0] === '') return;  // an empty line
    var d = {};
    var yanlis = 0;
    Object.keys(sutun).forEach(function (al) {
      var metin = hucreyiCoz(s[sutun[al]] === undefined ? '' : s[sutun[al]]);
      if (!CSV_OKUMASI[al]) { d[al] = metin; return; }
      d[al] = CSV_OKUMASI[al](metin);
      // A date that is not a real one: reported, and the cell as if empty
      // and absent, so that it never clears what the book knows.
      if (!d[al] && metin.trim()) { yanlis++; delete d[al]; }
    });
    var a = dosyadanAday(d);
    if (a) { adaylar.push(a); gecersiz += yanlis; } else { bozuk++; }
  });
  return { adaylar: adaylar, bozuk: bozuk, gecersiz: gecersiz };
}

// A backup's leads and its unreadable records, as read: the leads of a
// file, those of `okunamayanlar`; what they give, added to `r`.
function yedekKayitlari(adaylarListesi, okunamayanlar, r) {
  function aday(d) {
    var a = dosyadanAday(d);
    if (a) { r.adaylar.push(a); r.gecersiz += dosyadakiBilgi(a).gecersiz; } else { r.bozuk++; }
  }
  adaylarListesi.forEach(aday);
  // The records the book kept as they were. One without a key or a value
  // is nothing to keep; one whose value reads as a lead is a lead and
  // merges as the others do.
  okunamayanlar.forEach(function (b) {
    if (!b || typeof b !== 'object' || typeof b.anahtar !== 'string' || !('deger' in b) || cokDerinMi(b.deger)) {
      r.bozuk++;
      return;
    }
    if (kaydiCoz(b.deger)) { aday(b.deger); return; }
    r.ham.push(b);
  });
  return r;
}

export function jsonAdaylari(metin) {
  var veri = JSON.parse(metin);
  var liste = Array.isArray(veri) ? veri : veri && Array.isArray(veri.adaylar) ? veri.adaylar : null;
  if (!liste) throw new Error(YEDEK_DEGIL);
  return yedekKayitlari(liste, veri && Array.isArray(veri.okunamayanlar) ? veri.okunamayanlar : [],
                        { adaylar: [], bozuk: 0, ham: [], gecersiz: 0 });
}
var YEDEK_DEGIL = 'Dosya bir DORVEK defter yedeği değil.';

// ---- A large file, read in parts -------------------------------------------

// A backup read piece by piece, so that neither the whole text nor all of
// its records are in memory at once. `ekle(metin)` takes the next piece
// and gives the records completed in it, as { adaylar, bozuk, ham,
// gecersiz }; `bitir()` says whether the file ended where a backup ends
// (and throws when it was no backup). Any backup of the book reads so,
// this one's (a record to a line) or the older indented ones: it follows
// the JSON's structure, not its lines.
export function yedekParcalayici() {
  var derinlik = 0, dizgide = false, kacis = false;
  var kokNesne = false, hedef = '', ogeDerinligi = 0, bulundu = false;
  var anahtarBasi = -1, anahtarParcasi = '', sonDizgi = '';  // the last text read in the top object
  var ogede = false, skaler = false, ogeParcasi = '';
  function ekle(s) {
    var r = { adaylar: [], bozuk: 0, ham: [], gecersiz: 0 };
    var adaylar = [], okunamayanlar = [];
    var bas = 0;
    function bitti(son) {
      var metin = ogeParcasi + s.slice(bas, son);
      ogede = false; skaler = false; ogeParcasi = '';
      var d;
      try { d = JSON.parse(metin); } catch (e) { r.bozuk++; return; }
      (hedef === 'okunamayanlar' ? okunamayanlar : adaylar).push(d);
    }
    for (var i = 0; i < s.length; i++) {
      var c = s.charCodeAt(i);
      if (dizgide) {
        if (kacis) { kacis = false; continue; }
        if (c === 92) { kacis = true; continue; }
        if (c !== 34) continue;
        dizgide = false;
        if (anahtarBasi !== -1) {
          sonDizgi = anahtarParcasi + s.slice(Math.max(anahtarBasi, 0), i);
          anahtarBasi = -1; anahtarParcasi = '';
        }
        if (ogede && skaler && derinlik === ogeDerinligi) bitti(i + 1);
        continue;
      }
      var bosluk = c === 32 || c === 10 || c === 13 || c === 9;
      if (ogede && skaler && (bosluk || c === 44 || c === 93)) bitti(i);
      if (ogede) {
        if (c === 34) dizgide = true;
        else if (c === 123 || c === 91) derinlik++;
        else if (c === 125 || c === 93) { derinlik--; if (derinlik === ogeDerinligi) bitti(i + 1); }
        continue;
      }
      if (hedef && derinlik === ogeDerinligi) {
        if (bosluk || c === 44) continue;
        if (c === 93) { derinlik--; hedef = ''; continue; }
        ogede = true; bas = i; skaler = c !== 123 && c !== 91;
        if (c === 34) dizgide = true; else if (!skaler) derinlik++;
        continue;
      }
      if (c === 34) {
        dizgide = true;
        if (kokNesne && derinlik === 1) anahtarBasi = i + 1;
      } else if (c === 123 || c === 91) {
        derinlik++;
        if (derinlik === 1) {
          kokNesne = c === 123;
          if (!kokNesne) { hedef = 'adaylar'; ogeDerinligi = 1; bulundu = true; }
        } else if (derinlik === 2 && c === 91 && kokNesne && (sonDizgi === 'adaylar' || sonDizgi === 'okunamayanlar')) {
          hedef = sonDizgi; ogeDerinligi = 2; bulundu = true;
        }
      } else if (c === 125 || c === 93) {
        derinlik--;
      }
    }
    if (ogede) { ogeParcasi += s.slice(bas); }
    if (anahtarBasi !== -1) { anahtarParcasi += s.slice(Math.max(anahtarBasi, 0)); anahtarBasi = 0; }
    return yedekKayitlari(adaylar, okunamayanlar, r);
  }
  function bitir() {
    if (!bulundu) throw new Error(YEDEK_DEGIL);
    return derinlik === 0 && !dizgide && !ogede;
  }
  return { ekle: ekle, bitir: bitir };
}

// A CSV read piece by piece: `ekle(metin)` gives the leads of the rows
// completed in it (a line break inside quotes is no row's end), each part
// read with the file's header row; `bitir()` gives the last row's.
export function csvParcalayici() {
  var baslik = null, kalan = '', tirnakta = false;
  function oku(satirlar) {
    return satirlar ? csvAdaylari(baslik + '\n' + satirlar) : { adaylar: [], bozuk: 0, gecersiz: 0 };
  }
  function ekle(s) {
    var son = -1;
    var bas = kalan.length;
    kalan += s;
    for (var i = bas; i < kalan.length; i++) {
      var c = kalan.charCodeAt(i);
      if (c === 34) tirnakta = !tirnakta;
      else if (c === 10 && !tirnakta) son = i;
    }
    if (son < 0) return oku('');
    var tam = kalan.slice(0, son + 1);
    kalan = kalan.slice(son + 1);
    if (baslik === null) {
      var bitis = tam.indexOf('\n');
      baslik = tam.slice(0, bitis).replace(/\r$/, '');
      tam = tam.slice(bitis + 1);
      csvAdaylari(baslik);  // throws now when the file has no name column
    }
    return oku(tam);
  }
  function bitir() {
    if (baslik === null) { baslik = kalan; kalan = ''; csvAdaylari(baslik); }
    var r = oku(kalan);
    kalan = '';
    return r;
  }
  return { ekle: ekle, bitir: bitir };
}

// The unreadable records of a file that may be stored: the first one under
// each key, and none under a key that a readable lead of the same file
// takes, since a record that cannot be read never replaces one that can.
// `okunanlar` is the file's leads by key.
export function hamlariSec(ham, okunanlar) {
  var secilen = new Map(), atlanan = 0;
  ham.forEach(function (b) {
    if (okunanlar.has(b.anahtar) || secilen.has(b.anahtar)) { atlanan++; return; }
    secilen.set(b.anahtar, b.deger);
  });
  return { hamlar: secilen, atlanan: atlanan };
}

// A file's leads, JSON or CSV by its first character; throws when it is neither.
export function dosyaAdaylari(metin) {
  return /^\s*[[{]/.test(metin.replace(/^\uFEFF/, '')) ? jsonAdaylari(metin) : csvAdaylari(metin);
}

export function iceAktarmaRaporu(s) {
  return 'İçe aktarma bitti: ' + s.eklenen + ' eklendi, ' + s.guncellenen + ' güncellendi, ' + s.atlanan + ' atlandı.' +
      (s.gecersiz ? ' ' + s.gecersiz + ' geçersiz tarih ya da saat okunmadı.' : '');
}

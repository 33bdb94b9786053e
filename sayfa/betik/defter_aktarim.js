// The book's files: its CSV and JSON backup, and reading such a file back into leads; no DOM, no storage.

var DEFTER_BASLIKLARI = BASLIKLAR.concat(['Sektör', 'İl / İlçe', 'Not', 'Eklenme', 'Son Değişiklik', 'Takip Tarihi',
                                          'Takip Saati', 'Takip Notu']);
var DEFTER_SUTUNLARI = ALANLAR.concat(['sektor', 'il_ilce', 'not', 'eklenme', 'degisim', 'takip_tarihi', 'takip_saati',
                                       'takip_notu']);

// The dates as Turkish Excel shows and reads them, in the rep's own time;
// the JSON backup keeps the exact ISO times.
var CSV_YAZIMI = { eklenme: csvZamani, degisim: csvZamani, takip_tarihi: csvGunu };
var CSV_OKUMASI = { eklenme: csvZamaniniCoz, degisim: csvZamaniniCoz, takip_tarihi: csvGunuCoz, takip_saati: csvSaatiCoz };

// The call log in the CSV, for the spreadsheet: the last call and how many.
// Only the JSON backup keeps every call, and reads them back.
var GORUSME_BASLIKLARI = ['Son Görüşme', 'Son Görüşme Sonucu', 'Görüşme Sayısı'];

function defterCsv() {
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
function defterJson() {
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

function defterDosyaAdi(uzanti) { return dosyaAdi(['dorvek_defter', bugun()], uzanti); }

function csvAdaylari(metin) {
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

function jsonAdaylari(metin) {
  var veri = JSON.parse(metin);
  var liste = Array.isArray(veri) ? veri : veri && Array.isArray(veri.adaylar) ? veri.adaylar : null;
  if (!liste) throw new Error('Dosya bir DORVEK defter yedeği değil.');
  var adaylar = [], bozuk = 0, gecersiz = 0;
  function aday(d) {
    var a = dosyadanAday(d);
    if (a) { adaylar.push(a); gecersiz += dosyadakiBilgi(a).gecersiz; } else { bozuk++; }
  }
  liste.forEach(aday);
  // The records the book kept as they were. One without a key or a value
  // is nothing to keep; one whose value reads as a lead is a lead and
  // merges as the others do.
  var ham = [];
  (veri && Array.isArray(veri.okunamayanlar) ? veri.okunamayanlar : []).forEach(function (b) {
    if (!b || typeof b !== 'object' || typeof b.anahtar !== 'string' || !('deger' in b) || cokDerinMi(b.deger)) {
      bozuk++;
      return;
    }
    if (kaydiCoz(b.deger)) { aday(b.deger); return; }
    ham.push(b);
  });
  return { adaylar: adaylar, bozuk: bozuk, ham: ham, gecersiz: gecersiz };
}

// The unreadable records of a file that may be stored: the first one under
// each key, and none under a key that a readable lead of the same file
// takes, since a record that cannot be read never replaces one that can.
// `okunanlar` is the file's leads by key.
function hamlariSec(ham, okunanlar) {
  var secilen = new Map(), atlanan = 0;
  ham.forEach(function (b) {
    if (okunanlar.has(b.anahtar) || secilen.has(b.anahtar)) { atlanan++; return; }
    secilen.set(b.anahtar, b.deger);
  });
  return { hamlar: secilen, atlanan: atlanan };
}

// A file's leads, JSON or CSV by its first character; throws when it is neither.
function dosyaAdaylari(metin) {
  return /^\s*[[{]/.test(metin.replace(/^\uFEFF/, '')) ? jsonAdaylari(metin) : csvAdaylari(metin);
}

function iceAktarmaRaporu(s) {
  return 'İçe aktarma bitti: ' + s.eklenen + ' eklendi, ' + s.guncellenen + ' güncellendi, ' + s.atlanan + ' atlandı.' +
      (s.gecersiz ? ' ' + s.gecersiz + ' geçersiz tarih ya da saat okunmadı.' : '');
}

// The book's files: its CSV and JSON backup, and reading such a file back into leads; no DOM, no storage.

var DEFTER_BASLIKLARI = BASLIKLAR.concat(['Sektör', 'İl / İlçe', 'Not', 'Eklenme', 'Son Değişiklik', 'Takip Tarihi',
                                          'Takip Saati', 'Takip Notu']);
var DEFTER_SUTUNLARI = ALANLAR.concat(['sektor', 'il_ilce', 'not', 'eklenme', 'degisim', 'takip_tarihi', 'takip_saati',
                                       'takip_notu']);

// The dates as Turkish Excel shows and reads them, in the rep's own time;
// the JSON backup keeps the exact ISO times.
var CSV_YAZIMI = { eklenme: csvZamani, degisim: csvZamani, takip_tarihi: csvGunu };
var CSV_OKUMASI = { eklenme: csvZamaniniCoz, degisim: csvZamaniniCoz, takip_tarihi: csvGunuCoz, takip_saati: csvSaatiCoz };

function defterCsv() {
  return csvOlustur([DEFTER_BASLIKLARI].concat(siraliAdaylar().map(function (g) {
    return DEFTER_SUTUNLARI.map(function (al) {
      return CSV_YAZIMI[al] ? CSV_YAZIMI[al](g.k[al]) : disaAktarilan(al, g.k[al]);
    });
  })));
}

function defterJson() {
  var bozuklar = [];
  defter.bozuklar.forEach(function (deger, anahtar) { bozuklar.push({ anahtar: anahtar, deger: deger }); });
  return JSON.stringify({
    bicim: 'dorvek-defter', sema: KAYIT_SEMASI, olusturulma: new Date().toISOString(),
    adaylar: siraliAdaylar().map(function (g) { return g.k; }), okunamayanlar: bozuklar
  }, null, 1);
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
  var adaylar = [], bozuk = 0;
  satirlar.slice(1).forEach(function (s) {
    if (s.length === 1 && s[0] === '') return;  // an empty line
    var d = {};
    Object.keys(sutun).forEach(function (al) {
      d[al] = hucreyiCoz(s[sutun[al]] === undefined ? '' : s[sutun[al]]);
      if (CSV_OKUMASI[al]) d[al] = CSV_OKUMASI[al](d[al]);
    });
    var a = dosyadanAday(d);
    if (a) adaylar.push(a); else bozuk++;
  });
  return { adaylar: adaylar, bozuk: bozuk };
}

function jsonAdaylari(metin) {
  var veri = JSON.parse(metin);
  var liste = Array.isArray(veri) ? veri : veri && Array.isArray(veri.adaylar) ? veri.adaylar : null;
  if (!liste) throw new Error('Dosya bir DORVEK defter yedeği değil.');
  var adaylar = [], bozuk = 0;
  function aday(d) { var a = dosyadanAday(d); if (a) adaylar.push(a); else bozuk++; }
  liste.forEach(aday);
  // The records the book kept as they were. One without a key or a value
  // is nothing to keep; one whose value reads as a lead is a lead and
  // merges as the others do.
  var ham = [];
  (veri && Array.isArray(veri.okunamayanlar) ? veri.okunamayanlar : []).forEach(function (b) {
    if (!b || typeof b !== 'object' || typeof b.anahtar !== 'string' || !('deger' in b)) { bozuk++; return; }
    if (kaydiCoz(b.deger)) { aday(b.deger); return; }
    ham.push(b);
  });
  return { adaylar: adaylar, bozuk: bozuk, ham: ham };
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
  return 'İçe aktarma bitti: ' + s.eklenen + ' eklendi, ' + s.guncellenen + ' güncellendi, ' + s.atlanan + ' atlandı.';
}

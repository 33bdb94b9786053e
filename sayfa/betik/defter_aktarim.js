// The book's files: its CSV and JSON backup, and reading such a file back into leads; no DOM, no storage.

var DEFTER_BASLIKLARI = BASLIKLAR.concat(['Sektör', 'İl / İlçe', 'Not', 'Eklenme', 'Son Değişiklik']);
var DEFTER_SUTUNLARI = ALANLAR.concat(['sektor', 'il_ilce', 'not', 'eklenme', 'degisim']);

function defterCsv() {
  return csvOlustur([DEFTER_BASLIKLARI].concat(siraliAdaylar().map(function (g) {
    return DEFTER_SUTUNLARI.map(function (al) { return g.k[al]; });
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
    Object.keys(sutun).forEach(function (al) { d[al] = hucreyiCoz(s[sutun[al]] === undefined ? '' : s[sutun[al]]); });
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
  liste.forEach(function (d) { var a = dosyadanAday(d); if (a) adaylar.push(a); else bozuk++; });
  var ham = veri && Array.isArray(veri.okunamayanlar) ? veri.okunamayanlar.filter(function (b) {
    return b && typeof b === 'object' && typeof b.anahtar === 'string';
  }) : [];
  return { adaylar: adaylar, bozuk: bozuk, ham: ham };
}

// A file's leads, JSON or CSV by its first character; throws when it is neither.
function dosyaAdaylari(metin) {
  return /^\s*[\[{]/.test(metin.replace(/^\uFEFF/, '')) ? jsonAdaylari(metin) : csvAdaylari(metin);
}

function iceAktarmaRaporu(s) {
  return 'İçe aktarma bitti: ' + s.eklenen + ' eklendi, ' + s.guncellenen + ' güncellendi, ' + s.atlanan + ' atlandı.';
}

// The lead book's model: statuses, keys, the record's shape, decoding, merging, the book in memory; no DOM, no storage.

var KAYIT_SEMASI = 2;
var DURUMLAR = ['Potansiyel', 'Arandı', 'İlgileniyor', 'Teklif verildi', 'Müşteri', 'Olumsuz'];
var METIN_ALANLARI = ALANLAR.concat(['sektor', 'il_ilce', 'not', 'eklenme', 'degisim']).concat(TAKIP_ALANLARI);

// Steps that bring a lead of an older record shape to the current one,
// by its `sema`; a shape with no step is shown as unreadable and kept.
var KAYIT_YUKSELTMELERI = {
  // 1 -> 2: a follow-up, none yet.
  1: function (d) {
    var y = Object.assign({}, d, { sema: 2 });
    TAKIP_ALANLARI.forEach(function (al) { y[al] = ''; });
    return y;
  }
};

// The book as this tab knows it.
var defter = {
  adaylar: new Map(),        // key -> lead as stored
  bozuklar: new Map(),       // key -> the unreadable value, untouched
  kaydedilmemis: new Map(),  // key -> what the screen shows and could not be stored
  sirali: null               // leads by last change, newest first; null: to be sorted again
};

// The same business found twice is one lead: its map page's place path,
// without the query and the data part, or else its name and telephone.
function anahtarBul(k) {
  var m = /^https?:\/\/[^/?#]*(\/maps\/place\/[^?#]*)/i.exec(k.link || '');
  if (m) {
    var yol = m[1];
    var veri = yol.indexOf('/data=');
    if (veri >= 0) yol = yol.slice(0, veri);
    yol = yol.replace(/\/+$/, '').replace(/\+/g, ' ');
    try { yol = decodeURIComponent(yol); } catch (e) { /* keep it as written */ }
    return 'yer:' + yol;
  }
  // A Turkish number is the same line in any of its forms (+90 532 ...,
  // 0532 ...): an exported book, whose file writes it as 0532 ..., merges
  // back into the same leads.
  var tel = k.telefon === '-' ? '' : telefonuBicimle(String(k.telefon || '')).replace(/\D/g, '');
  return 'ad:' + katla(String(k.firma_adi || '').trim()) + '|' + tel;
}

var sonZaman = '';
// ISO time, strictly later than any this tab gave before, so that two
// changes in one millisecond still have an order.
function simdi() {
  var t = Date.now();
  var z = new Date(t).toISOString();
  while (z <= sonZaman) { t += 1; z = new Date(t).toISOString(); }
  sonZaman = z;
  return z;
}

function gecerliZaman(z) {
  if (typeof z !== 'string' || !/^\d{4}-\d{2}-\d{2}T/.test(z) || isNaN(Date.parse(z))) return '';
  return new Date(Date.parse(z)).toISOString();
}

// A lead as stored, or null when the value is not one we can read.
function kaydiCoz(deger) {
  if (!deger || typeof deger !== 'object' || Array.isArray(deger)) return null;
  var d = deger;
  while (typeof d.sema === 'number' && d.sema < KAYIT_SEMASI && KAYIT_YUKSELTMELERI[d.sema]) {
    d = KAYIT_YUKSELTMELERI[d.sema](d);
  }
  if (d.sema !== KAYIT_SEMASI) return null;
  var k = { sema: KAYIT_SEMASI };
  for (var i = 0; i < METIN_ALANLARI.length; i++) {
    if (typeof d[METIN_ALANLARI[i]] !== 'string') return null;
    k[METIN_ALANLARI[i]] = d[METIN_ALANLARI[i]];
  }
  // A listing whose label named nobody gave an empty name: still a lead,
  // known by its map link or telephone, and shown as "İsimsiz".
  if (!gecerliZaman(k.degisim)) return null;
  return k;
}

function yeniAday(kayit, arama, zaman) {
  var a = { sema: KAYIT_SEMASI };
  ALANLAR.forEach(function (al) { a[al] = String(kayit[al] === undefined ? '' : kayit[al]); });
  if (!a.durum) a.durum = DURUMLAR[0];
  a.sektor = arama ? arama.sektor : '';
  a.il_ilce = arama ? arama.il_ilce : '';
  a.not = '';
  a.eklenme = zaman;
  a.degisim = zaman;
  TAKIP_ALANLARI.forEach(function (al) { a[al] = ''; });
  return a;
}

// Every value from a file becomes text, and only the fields we know are
// taken; nothing in it is ever run or put on the page as markup.
function dosyadanAday(d) {
  if (!d || typeof d !== 'object') return null;
  var a = { sema: KAYIT_SEMASI };
  METIN_ALANLARI.forEach(function (al) {
    var v = d[al];
    a[al] = typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '';
  });
  // A row of the book's own file may be a lead without a name; a row that
  // names no business in any way is nothing to keep.
  function bilinir(v) { return !!v.trim() && v !== '-'; }
  if (!bilinir(a.firma_adi) && !bilinir(a.link) && !bilinir(a.telefon)) return null;
  var durum = iceAlinanDurum(a.durum, a.not, DURUMLAR, katla);
  a.durum = durum.durum;
  a.not = durum.not;
  a.eklenme = gecerliZaman(a.eklenme);
  a.degisim = gecerliZaman(a.degisim);
  // A day or a time that is not a real one is none; the text stays.
  if (!gecerliGun(a.takip_tarihi)) a.takip_tarihi = '';
  if (!gecerliSaat(a.takip_saati)) a.takip_saati = '';
  a.takip_degisim = gecerliZaman(a.takip_degisim);
  return a;
}

// ---- Merging leads from a file ---------------------------------------------

// One lead per key from a file: of two copies the later change wins, and
// at equal times the first; each copy left out is counted.
function tekillestir(adaylar) {
  var gorulen = new Map();
  var atlanan = 0;
  adaylar.forEach(function (a) {
    var anahtar = anahtarBul(a);
    var onceki = gorulen.get(anahtar);
    if (onceki && onceki.degisim >= a.degisim) { atlanan++; return; }
    gorulen.set(anahtar, a);
  });
  return { adaylar: gorulen, atlanan: atlanan };
}

// What a lead from a file does to the book's copy under its key (undefined:
// none): 'ekle' a new lead, 'guncelle' a lead whose file copy changed
// later, 'atla' anything else (older, the same time, no time, or the book's
// copy unreadable). `aday` is the lead to store, its dates filled in.
function birlestir(varOlan, a, zaman) {
  if (varOlan === undefined) {
    if (!a.eklenme) a.eklenme = zaman;
    if (!a.degisim) a.degisim = a.eklenme;
    return { islem: 'ekle', aday: a };
  }
  var k = kaydiCoz(varOlan);
  if (!k) return { islem: 'atla' };
  // The follow-up by its own change time: a backup from another computer
  // may hold a later one even where the book changed the lead since.
  var dosyaYeni = !!a.degisim && a.degisim > k.degisim;
  var takip = takipBirlestir(k, a, dosyaYeni);
  if (dosyaYeni) {
    if (!a.eklenme) a.eklenme = k.eklenme;
    return { islem: 'guncelle', aday: Object.assign(a, takip) };
  }
  var takipDegisti = TAKIP_ALANLARI.some(function (al) { return takip[al] !== k[al]; });
  return takipDegisti ? { islem: 'guncelle', aday: Object.assign({}, k, takip) } : { islem: 'atla' };
}

// ---- The book in memory ------------------------------------------------------

// Puts a stored value under its key: a lead, an unreadable value, or
// nothing (undefined: the key is gone).
function kaydiYerlestir(anahtar, deger) {
  defter.adaylar.delete(anahtar);
  defter.bozuklar.delete(anahtar);
  defter.sirali = null;
  if (deger === undefined) return;
  var k = kaydiCoz(deger);
  if (k && typeof anahtar === 'string') defter.adaylar.set(anahtar, k); else defter.bozuklar.set(anahtar, deger);
}

// A lead as the screen shows it: with the changes that could not be stored.
function ekranDegeri(anahtar) {
  var k = defter.adaylar.get(anahtar);
  var bekleyen = defter.kaydedilmemis.get(anahtar);
  if (!bekleyen) return k;
  var g = Object.assign({}, k);
  Object.keys(bekleyen).forEach(function (al) { g[al] = bekleyen[al]; });
  return g;
}

function siraliAdaylar() {
  if (!defter.sirali) {
    var liste = [];
    defter.adaylar.forEach(function (k, anahtar) {
      liste.push({ anahtar: anahtar, k: k,
                   ara: katla([k.firma_adi, k.telefon, telefonuBicimle(k.telefon), k.telefon.replace(/\D/g, ''),
                               k.not, k.sektor, k.il_ilce].join('\n')) });
    });
    liste.sort(function (a, b) { return a.k.degisim < b.k.degisim ? 1 : a.k.degisim > b.k.degisim ? -1 : 0; });
    defter.sirali = liste;
  }
  return defter.sirali;
}

// The leads that a text (folded the Turkish way), a status ('' for all)
// and a follow-up filter ('' all, 'var' those with one, 'geciken' the
// overdue ones at `simdiki`) keep.
function suzulmus(metin, durumSuzgeci, takipSuzgeci, simdiki) {
  var m = katla(metin.trim());
  return siraliAdaylar().filter(function (g) {
    var durum = (defter.kaydedilmemis.get(g.anahtar) || {}).durum || g.k.durum;
    if (takipSuzgeci === 'var' && !takipVar(g.k)) return false;
    if (takipSuzgeci === 'geciken' && takipDurumu(g.k, simdiki || new Date()) !== 'geciken') return false;
    return (!durumSuzgeci || durum === durumSuzgeci) && (!m || g.ara.indexOf(m) >= 0);
  });
}

// How many leads have each status, the known ones first and in their order.
function durumSayilari() {
  var sayilar = {};
  DURUMLAR.forEach(function (d) { sayilar[d] = 0; });
  defter.adaylar.forEach(function (k, anahtar) {
    var d = ekranDegeri(anahtar).durum;
    sayilar[d] = (sayilar[d] || 0) + 1;
  });
  return sayilar;
}

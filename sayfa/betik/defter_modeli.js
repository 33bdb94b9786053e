// The lead book's model: statuses, keys, the record's shape, decoding, merging, the book in memory; no DOM, no storage.

import { ALANLAR } from './sayfa_verisi.js';
import { katla, telefonuBicimle } from './metin.js';
import {
  TAKIP_ALANLARI, TAKIP_GORUNENLER, TAKIP_SIRASI, gecerliGun, gecerliSaat, iceAlinanDurum, isoZamani, takipBirlestir,
  takipDurumu, takipSirasi, takipVar
} from './takip.js';
import { dosyadanGorusmeler, gorusmeBirlestir, gorusmeleriCoz, sonGorusme } from './gorusme.js';

export var KAYIT_SEMASI = 3;
export var DURUMLAR = ['Potansiyel', 'Arandı', 'İlgileniyor', 'Teklif verildi', 'Müşteri', 'Olumsuz'];
export var METIN_ALANLARI = ALANLAR.concat(['sektor', 'il_ilce', 'not', 'eklenme', 'degisim']).concat(TAKIP_ALANLARI);

// Steps that bring a lead of an older record shape to the current one,
// by its `sema`; a shape with no step is shown as unreadable and kept.
export var KAYIT_YUKSELTMELERI = {
  // 1 -> 2: a follow-up, none yet.
  1: function (d) {
    var y = Object.assign({}, d, { sema: 2 });
    ['takip_tarihi', 'takip_saati', 'takip_notu', 'takip_degisim'].forEach(function (al) { y[al] = ''; });
    return y;
  },
  // 2 -> 3: the call log, none yet, and the follow-up's calendar event.
  2: function (d) {
    var y = Object.assign({}, d, { sema: 3, gorusmeler: [], takip_eski_tarihi: '', takip_eski_saati: '' });
    y[TAKIP_SIRASI] = 0;
    return y;
  }
};

// The book as this tab knows it.
export var defter = {
  adaylar: new Map(),        // key -> lead as stored
  bozuklar: new Map(),       // key -> the unreadable value, untouched
  kaydedilmemis: new Map(),  // key -> what the screen shows and could not be stored
  sirali: null               // leads by last change, newest first; null: to be sorted again
};

// The same business found twice is one lead: its map page's place path,
// without the query and the data part, or else its name and telephone.
export function anahtarBul(k) {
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
export function simdi() {
  var t = Date.now();
  var z = new Date(t).toISOString();
  while (z <= sonZaman) { t += 1; z = new Date(t).toISOString(); }
  sonZaman = z;
  return z;
}

// A stored change time: any the browser reads. What a file brings is read
// strictly (isoZamani); a lead stored before keeps its times as they are.
export function gecerliZaman(z) {
  if (typeof z !== 'string' || !/^\d{4}-\d{2}-\d{2}T/.test(z) || isNaN(Date.parse(z))) return '';
  return new Date(Date.parse(z)).toISOString();
}

// A lead as stored, or null when the value is not one we can read.
export function kaydiCoz(deger) {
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
  var gorusmeler = gorusmeleriCoz(d.gorusmeler);
  if (!gorusmeler || takipSirasi(d) !== d[TAKIP_SIRASI]) return null;
  k.gorusmeler = gorusmeler;
  k[TAKIP_SIRASI] = d[TAKIP_SIRASI];
  return k;
}

export function yeniAday(kayit, arama, zaman) {
  var a = { sema: KAYIT_SEMASI };
  ALANLAR.forEach(function (al) { a[al] = String(kayit[al] === undefined ? '' : kayit[al]); });
  if (!a.durum) a.durum = DURUMLAR[0];
  a.sektor = arama ? arama.sektor : '';
  a.il_ilce = arama ? arama.il_ilce : '';
  a.not = '';
  a.eklenme = zaman;
  a.degisim = zaman;
  TAKIP_ALANLARI.forEach(function (al) { a[al] = ''; });
  a[TAKIP_SIRASI] = 0;
  a.gorusmeler = [];
  return a;
}

// What a lead read from a file carried: the fields the file has (a CSV's
// columns, a backup's keys), since only those take part in a merge, and
// how many of its dates and times were not real ones. Kept beside the
// lead, never in it: the lead goes into the store as it is.
var DOSYADAKI = new WeakMap();

export function dosyadakiBilgi(a) {
  return DOSYADAKI.get(a) || { alanlar: null, durumSatiri: '', gecersiz: 0 };
}

// Every value from a file becomes text, and only the fields we know are
// taken; nothing in it is ever run or put on the page as markup.
export function dosyadanAday(d) {
  if (!d || typeof d !== 'object') return null;
  var a = { sema: KAYIT_SEMASI };
  var alanlar = new Set();
  METIN_ALANLARI.forEach(function (al) {
    var v = d[al];
    if (v !== undefined) alanlar.add(al);
    a[al] = typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '';
  });
  // A row of the book's own file may be a lead without a name; a row that
  // names no business in any way is nothing to keep.
  function bilinir(v) { return !!v.trim() && v !== '-'; }
  if (!bilinir(a.firma_adi) && !bilinir(a.link) && !bilinir(a.telefon)) return null;
  var gecersiz = 0;
  // A status of its own goes into the note; where the file has no note,
  // into the book's note at the merge.
  var durumSatiri = iceAlinanDurum(a.durum, '', DURUMLAR, katla).not;
  var durum = iceAlinanDurum(a.durum, a.not, DURUMLAR, katla);
  a.durum = durum.durum;
  a.not = durum.not;
  // A day or a time that is not a real one is none (and counted) and left
  // out, as if the file had no such field; the texts stay.
  function gecersizse(al, gecerli) {
    if (gecerli) return;
    if (a[al].trim()) { gecersiz++; alanlar.delete(al); }
    a[al] = '';
  }
  ['eklenme', 'degisim', 'takip_degisim'].forEach(function (al) {
    var z = isoZamani(a[al]);
    gecersizse(al, z);
    if (z) a[al] = z;
  });
  gecersizse('takip_tarihi', gecerliGun(a.takip_tarihi));
  gecersizse('takip_saati', gecerliSaat(a.takip_saati));
  if (!gecerliGun(a.takip_eski_tarihi)) a.takip_eski_tarihi = '';
  if (!gecerliSaat(a.takip_eski_saati)) a.takip_eski_saati = '';
  a[TAKIP_SIRASI] = takipSirasi(d);
  if (d[TAKIP_SIRASI] !== undefined) alanlar.add(TAKIP_SIRASI);
  var g = dosyadanGorusmeler(d.gorusmeler);
  if (d.gorusmeler !== undefined) alanlar.add('gorusmeler');
  a.gorusmeler = g.gorusmeler;
  DOSYADAKI.set(a, { alanlar: alanlar, durumSatiri: alanlar.has('not') ? '' : durumSatiri,
                     gecersiz: gecersiz + g.gecersiz });
  return a;
}

// ---- Merging leads from a file ---------------------------------------------

// One lead per key from a file: of two copies the later change wins, and
// at equal times the first; each copy left out is counted.
export function tekillestir(adaylar) {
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

// A clock may run a little ahead of this one. A change time further on
// than that is no time at all: taken as newer, it would win over every
// honest change from then on.
var SAAT_PAYI_MS = 5 * 60 * 1000;

function gelecekteMi(z, zaman) { return !!z && Date.parse(z) > Date.parse(zaman) + SAAT_PAYI_MS; }

// What a lead from a file does to the book's copy under its key (undefined:
// none): 'ekle' a new lead, 'guncelle' a lead whose file copy changed
// later or brings calls or a later follow-up, 'atla' anything else (older,
// the same time, no time, or the book's copy unreadable). Only the fields
// the file carries take part; the others keep the book's values, and the
// calls of both are kept. `aday` is the lead to store, its dates filled in.
export function birlestir(varOlan, a, zaman) {
  var bilgi = dosyadakiBilgi(a);
  function tasir(al) { return !bilgi.alanlar || bilgi.alanlar.has(al); }
  if (varOlan === undefined) {
    // A new lead stamped in the future comes in with the time of this import.
    ['eklenme', 'degisim', 'takip_degisim'].forEach(function (al) { if (gelecekteMi(a[al], zaman)) a[al] = zaman; });
    if (!a.eklenme) a.eklenme = zaman;
    if (!a.degisim) a.degisim = a.eklenme;
    return { islem: 'ekle', aday: a };
  }
  var k = kaydiCoz(varOlan);
  if (!k) return { islem: 'atla' };
  // On either side, a change time in the future counts as none.
  var defterdeki = Object.assign({}, k);
  var dosyadaki = {};
  Object.keys(k).forEach(function (al) { dosyadaki[al] = tasir(al) ? a[al] : k[al]; });
  ['degisim', 'takip_degisim'].forEach(function (al) {
    if (gelecekteMi(defterdeki[al], zaman)) defterdeki[al] = '';
    if (gelecekteMi(dosyadaki[al], zaman)) dosyadaki[al] = '';
  });
  if (!tasir('takip_degisim')) dosyadaki.takip_degisim = '';
  var dosyaYeni = tasir('degisim') && !!dosyadaki.degisim && dosyadaki.degisim > defterdeki.degisim;
  // The follow-up by its own change time: a backup from another computer
  // may hold a later one even where the book changed the lead since. A
  // file that has none of its fields leaves it as it is.
  var takip = TAKIP_GORUNENLER.some(tasir) ? takipBirlestir(defterdeki, dosyadaki, dosyaYeni) :
      takipBirlestir(k, k, false);
  var gorusmeler = tasir('gorusmeler') ? gorusmeBirlestir(k.gorusmeler, a.gorusmeler) : k.gorusmeler;
  if (dosyaYeni) {
    var y = Object.assign(dosyadaki, takip, { sema: KAYIT_SEMASI, gorusmeler: gorusmeler });
    if (!y.eklenme) y.eklenme = k.eklenme;
    var satir = bilgi.durumSatiri;
    if (satir && y.not.split('\n').indexOf(satir) < 0) y.not = y.not ? y.not + '\n' + satir : satir;
    return { islem: 'guncelle', aday: y };
  }
  var degisti = gorusmeler.length !== k.gorusmeler.length ||
      TAKIP_ALANLARI.concat([TAKIP_SIRASI]).some(function (al) { return takip[al] !== k[al]; });
  return degisti ? { islem: 'guncelle', aday: Object.assign({}, k, takip, { gorusmeler: gorusmeler }) } :
      { islem: 'atla' };
}

// A lead with one more call: a lead not yet called ("Potansiyel") is now
// "Arandı"; any other status stays as the rep set it.
export function gorusmeEklenmis(k, gorusme) {
  var y = Object.assign({}, k, { gorusmeler: gorusmeBirlestir(k.gorusmeler, [gorusme]) });
  if (y.durum === DURUMLAR[0]) y.durum = DURUMLAR[1];
  return y;
}

// ---- The book in memory ------------------------------------------------------

// Puts a stored value under its key: a lead, an unreadable value, or
// nothing (undefined: the key is gone).
export function kaydiYerlestir(anahtar, deger) {
  defter.adaylar.delete(anahtar);
  defter.bozuklar.delete(anahtar);
  defter.sirali = null;
  if (deger === undefined) return;
  var k = kaydiCoz(deger);
  if (k && typeof anahtar === 'string') defter.adaylar.set(anahtar, k); else defter.bozuklar.set(anahtar, deger);
}

// A lead as the screen shows it: with the changes that could not be stored.
export function ekranDegeri(anahtar) {
  var k = defter.adaylar.get(anahtar);
  var bekleyen = defter.kaydedilmemis.get(anahtar);
  if (!bekleyen) return k;
  var g = Object.assign({}, k);
  Object.keys(bekleyen).forEach(function (al) { g[al] = bekleyen[al]; });
  return g;
}

// What the book's search looks through in a lead, folded: made once for
// each lead as stored (a change stores a new one), and kept for it.
var ARAMA_METINLERI = new WeakMap();

export function aramaMetni(k) {
  var m = ARAMA_METINLERI.get(k);
  if (m === undefined) {
    m = katla([k.firma_adi, k.telefon, telefonuBicimle(k.telefon), k.telefon.replace(/\D/g, ''), k.not, k.sektor,
               k.il_ilce].join('\n'));
    ARAMA_METINLERI.set(k, m);
  }
  return m;
}

export function siraliAdaylar() {
  if (!defter.sirali) {
    var liste = [];
    defter.adaylar.forEach(function (k, anahtar) {
      liste.push({ anahtar: anahtar, k: k });
    });
    liste.sort(function (a, b) { return a.k.degisim < b.k.degisim ? 1 : a.k.degisim > b.k.degisim ? -1 : 0; });
    defter.sirali = liste;
  }
  return defter.sirali;
}

// The leads that a text (folded the Turkish way), a status ('' for all),
// a follow-up filter ('' all, 'var' those with one, 'geciken' the overdue
// ones at `simdiki`) and a call filter ('' all, 'hic' never called,
// 'ulasilamadi' whose last call did not reach them) keep.
export function suzulmus(metin, durumSuzgeci, takipSuzgeci, simdiki, gorusmeSuzgeci) {
  var m = katla(metin.trim());
  return siraliAdaylar().filter(function (g) {
    var durum = (defter.kaydedilmemis.get(g.anahtar) || {}).durum || g.k.durum;
    if (takipSuzgeci === 'var' && !takipVar(g.k)) return false;
    if (takipSuzgeci === 'geciken' && takipDurumu(g.k, simdiki || new Date()) !== 'geciken') return false;
    if (gorusmeSuzgeci === 'hic' && g.k.gorusmeler.length) return false;
    if (gorusmeSuzgeci === 'ulasilamadi' && (sonGorusme(g.k) || {}).sonuc !== 'Ulaşılamadı') return false;
    return (!durumSuzgeci || durum === durumSuzgeci) && (!m || aramaMetni(g.k).indexOf(m) >= 0);
  });
}

// How many leads have each status, the known ones first and in their order.
export function durumSayilari() {
  var sayilar = {};
  DURUMLAR.forEach(function (d) { sayilar[d] = 0; });
  defter.adaylar.forEach(function (k, anahtar) {
    var d = ekranDegeri(anahtar).durum;
    sayilar[d] = (sayilar[d] || 0) + 1;
  });
  return sayilar;
}

// The book's store: the browser's IndexedDB, its transactions, and the word to the other tabs; it knows no view.

import { TAKIP_GORUNENLER, takipDegistir } from './takip.js';
import {
  anahtarBul, birlestir, defter, gorusmeEklenmis, kaydiCoz, kaydiYerlestir, simdi, tekillestir, yeniAday
} from './defter_modeli.js';
import { dosyaAdaylari, hamlariSec } from './defter_aktarim.js';

// The rep's leads live in this browser profile's own database for the
// page's address; the program keeps nothing. Every write is a transaction
// and the screen says "saved" only once it has completed.
var DEFTER_VERITABANI = 'dorvek-defter';
var DEFTER_SURUMU = 2;
var DEPO = 'adaylar';
var DEGISIM_DIZINI = 'degisim';  // the leads by their last change: a long book's newest are read first
var OKUMA_PARCASI = 5000;         // leads per request when the whole book is read

// One step per database version, run in order from the version found:
// a profile that holds an older book is brought up to date in place.
var VERITABANI_YUKSELTMELERI = [
  function (db) { db.createObjectStore(DEPO); },  // 0 -> 1: leads under their key, kept out of line
  function (db, tx) { tx.objectStore(DEPO).createIndex(DEGISIM_DIZINI, 'degisim'); }  // 1 -> 2
];

export var defterDeposu = {
  db: null,
  acilisHatasi: null,
  hazir: null,               // the promise that writes wait for: the book opened and read
  uyar: function () {},      // told what the rep must do when another tab holds or upgrades the book
  // Told the keys this tab wrote (null: the whole book, as after an import), once written; what came into the
  // book from outside it (disaridanAl) is not told, so that it never goes back out as a change of the rep's.
  yazildi: function () {}
};

// The reason a write was refused, as the rep reads it.
export function defterHatasi(hata) {
  var ad = hata && hata.name;
  var neden = ad === 'QuotaExceededError' ? 'Tarayıcının depolama alanı dolu.' :
      ad === 'NotFoundError' ? 'Aday defterde yok; başka bir sekmede silinmiş olabilir.' :
      ad === 'InvalidStateError' || ad === 'SecurityError' ?
          'Tarayıcı bu pencerede depolamaya izin vermiyor (ör. gizli pencere).' :
          'Tarayıcı deftere yazmayı reddetti' + (hata && hata.message ? ' (' + hata.message + ')' : '') + '.';
  return neden;
}

function veritabaniniAc() {
  return new Promise(function (tamam, red) {
    var istek;
    try { istek = indexedDB.open(DEFTER_VERITABANI, DEFTER_SURUMU); } catch (e) { red(e); return; }
    istek.onupgradeneeded = function (olay) {
      for (var v = olay.oldVersion; v < DEFTER_SURUMU; v++) VERITABANI_YUKSELTMELERI[v](istek.result, istek.transaction);
    };
    istek.onsuccess = function () {
      var db = istek.result;
      // A newer page in another tab upgrades the book: let it, and say so.
      db.onversionchange = function () {
        db.close();
        defterDeposu.db = null;
        defterDeposu.uyar('Defter başka bir sekmede yükseltiliyor. Devam etmek için bu sayfayı yenileyin.');
      };
      tamam(db);
    };
    istek.onerror = function () { red(istek.error); };
    istek.onblocked = function () {
      defterDeposu.uyar('Defter başka bir sekmede eski sürümüyle açık; o sekmeyi kapatıp bu sayfayı yenileyin.');
    };
  });
}

// Opens the book and reads it whole; a failure is kept as the reason every
// later write gives. `ilkler`, when given, is called first with the book
// holding only its `ilkSayi` newest leads (the first rows of its list), while
// the rest is still being read.
export function defteriAc(ilkler, ilkSayi) {
  return veritabaniniAc().then(function (db) {
    defterDeposu.db = db;
    if (!ilkler) return hepsiniOku();
    return ilkleriOku(ilkSayi).then(function () {
      // Asked for before the first rows are drawn: the browser reads on
      // meanwhile, and its answer can only come after they are.
      var hepsi = hepsiniOku();
      ilkler();
      return hepsi;
    }, function () {
      return hepsiniOku();  // the first rows were only a head start: the whole book is what counts
    });
  }).catch(function (e) {
    // No first rows stand for a book that could not be read whole.
    defter.adaylar.clear();
    defter.bozuklar.clear();
    defter.sirali = null;
    defterDeposu.acilisHatasi = e;
    throw e;
  });
}

// Runs `is(depo, sonucuVer)` in one transaction; resolves with the result
// once the transaction has completed, rejects when it fails or aborts.
function islem(kip, is) {
  if (!defterDeposu.db) {
    return Promise.reject(defterDeposu.acilisHatasi || new DOMException('Defter açık değil', 'InvalidStateError'));
  }
  return new Promise(function (tamam, red) {
    var tx = null;
    var sonuc;
    try {
      tx = defterDeposu.db.transaction(DEPO, kip);
      tx.oncomplete = function () { tamam(sonuc); };
      tx.onabort = function () { red(tx.__hata || tx.error || new DOMException('Yazma iptal edildi', 'AbortError')); };
      is(tx.objectStore(DEPO), function (s) { sonuc = s; });
    } catch (e) {
      try { if (tx) tx.abort(); } catch (e2) { /* already ended */ }
      red(e);
    }
  });
}

// A write waits for the book to have opened: a click in the first moment
// after the page loads must not fail for that.
function yazmaIslemi(is) {
  return defterDeposu.hazir.then(function () { return islem('readwrite', is); });
}

// In a request's handler an exception aborts the transaction by itself;
// this keeps the reason for the message.
function istekte(tx, is) {
  return function (olay) {
    try { is(olay); } catch (e) { tx.__hata = e; throw e; }
  };
}

// The whole book, in parts by key, each asked for as soon as the one before
// it has come: the browser reads the next part while this one is decoded.
// The book in memory is replaced only once all of it has been read, in key
// order (the order of equal change times in the list, see siraliAdaylar).
function hepsiniOku() {
  var okunan = [];
  return islem('readonly', function (depo) {
    function parca(sonAnahtar) {
      var aralik = sonAnahtar === undefined ? null : IDBKeyRange.lowerBound(sonAnahtar, true);
      if (typeof depo.getAllRecords === 'function') {
        var kayitlar = depo.getAllRecords({ query: aralik, count: OKUMA_PARCASI });
        kayitlar.onsuccess = istekte(kayitlar.transaction, function () {
          var r = kayitlar.result;
          if (r.length === OKUMA_PARCASI) parca(r[r.length - 1].primaryKey);
          for (var i = 0; i < r.length; i++) okunan.push(cozulmus(r[i].primaryKey, r[i].value));
        });
        return;
      }
      var anahtarlar = depo.getAllKeys(aralik, OKUMA_PARCASI);
      var degerler = depo.getAll(aralik, OKUMA_PARCASI);
      anahtarlar.onsuccess = istekte(anahtarlar.transaction, function () {
        var a = anahtarlar.result;
        if (a.length === OKUMA_PARCASI) parca(a[a.length - 1]);
      });
      degerler.onsuccess = istekte(degerler.transaction, function () {
        var a = anahtarlar.result, d = degerler.result;
        for (var i = 0; i < d.length; i++) okunan.push(cozulmus(a[i], d[i]));
      });
    }
    parca();
  }).then(function () {
    defter.adaylar.clear();
    defter.bozuklar.clear();
    okunan.forEach(function (c) {
      if (c[1]) defter.adaylar.set(c[0], c[1]); else defter.bozuklar.set(c[0], c[2]);
    });
    defter.sirali = null;
  });
}

// [key, the lead or null, the value as stored], as kaydiYerlestir sorts it.
function cozulmus(anahtar, deger) {
  var k = typeof anahtar === 'string' ? kaydiCoz(deger) : null;
  return [anahtar, k, k ? null : deger];
}

// Puts the `n` newest leads into the book in memory, and only those: the
// first rows of its list, read through the change index. Newest first; of
// leads changed at the same moment the lower keys first, as the whole book
// has them, so the first rows stay where they are once it has been read.
function ilkleriOku(n) {
  return islem('readonly', function (depo, sonucuVer) {
    var dizin = depo.index(DEGISIM_DIZINI);
    var ustler = [];  // [key, value, change time] from the newest down
    var imlec = dizin.openCursor(null, 'prev');
    imlec.onsuccess = istekte(imlec.transaction, function () {
      var c = imlec.result;
      if (c && ustler.length < n) {
        ustler.push([c.primaryKey, c.value, c.key]);
        c.continue();
        return;
      }
      if (!ustler.length) { sonucuVer([]); return; }
      // The last change time read may be shared by more leads than were
      // read, and by the cursor's order its highest keys came first: those
      // with the lowest keys are the ones the list shows.
      var sinir = ustler[ustler.length - 1][2];
      var secilen = ustler.filter(function (u) { return indexedDB.cmp(u[2], sinir) !== 0; });
      var okunmus = new Map(ustler.map(function (u) { return [u[0], u[1]]; }));
      var esler = dizin.getAllKeys(IDBKeyRange.only(sinir), n);
      esler.onsuccess = istekte(esler.transaction, function () {
        var kalan = esler.result.length;
        if (!kalan) sonucuVer(secilen);
        esler.result.forEach(function (a) {
          function ekle(deger) {
            secilen.push([a, deger]);
            if (--kalan === 0) sonucuVer(secilen);
          }
          if (okunmus.has(a)) { ekle(okunmus.get(a)); return; }
          var istek = depo.get(a);
          istek.onsuccess = istekte(istek.transaction, function () { ekle(istek.result); });
        });
      });
    });
  }).then(function (secilen) {
    defter.adaylar.clear();
    defter.bozuklar.clear();
    secilen.map(function (s) { return cozulmus(s[0], s[1]); }).filter(function (c) { return c[1]; })
        .sort(function (a, b) { return indexedDB.cmp(a[0], b[0]); })
        .forEach(function (c) { defter.adaylar.set(c[0], c[1]); });
    defter.sirali = null;
  });
}

function bazilariniOku(anahtarlar) {
  return islem('readonly', function (depo, sonucuVer) {
    var sonuc = [];
    anahtarlar.forEach(function (a) {
      depo.get(a).onsuccess = function (o) { sonuc.push([a, o.target.result]); sonucuVer(sonuc); };
    });
  }).then(function (r) {
    (r || []).forEach(function (c) { kaydiYerlestir(c[0], c[1]); });
    defter.sirali = null;
  });
}

// ---- Telling the other tabs ----------------------------------------------

var kanal = null;
try { kanal = new BroadcastChannel('dorvek-defter'); } catch (e) { kanal = null; }

function duyur(anahtarlar, disaridan) {
  if (kanal) kanal.postMessage(anahtarlar ? { anahtarlar: anahtarlar } : { hepsi: true });
  if (!disaridan) defterDeposu.yazildi(anahtarlar);
}

// Another tab changed the book: what it names is read again, then
// `okundu` or `okunamadi(hata)` is called.
export function digerSekmeleriDinle(okundu, okunamadi) {
  if (!kanal) return;
  kanal.onmessage = function (olay) {
    var m = olay.data || {};
    var oku = defterDeposu.hazir.then(function () {
      if (!Array.isArray(m.anahtarlar)) return hepsiniOku();
      return bazilariniOku(m.anahtarlar.filter(function (a) { return typeof a === 'string'; }));
    });
    oku.then(okundu, okunamadi);
  };
}

// ---- Writing -------------------------------------------------------------

// Adds the records not yet in the book, with the search they came from; a
// lead already there, readable or not, is left exactly as it is.
export function deftereEkle(kayitlar, arama) {
  var zaman = simdi();
  var adaylar = kayitlar.map(function (k) { return [anahtarBul(k), yeniAday(k, arama, zaman)]; });
  return yazmaIslemi(function (depo, sonucuVer) {
    var sonuc = { eklenen: [], vardi: [] };
    sonucuVer(sonuc);
    adaylar.forEach(function (c) {
      var istek = depo.get(c[0]);
      istek.onsuccess = istekte(istek.transaction, function (o) {
        if (o.target.result !== undefined || sonuc.eklenen.indexOf(c[0]) >= 0) { sonuc.vardi.push(c[0]); return; }
        depo.put(c[1], c[0]);
        sonuc.eklenen.push(c[0]);
      });
    });
  }).then(function (sonuc) {
    adaylar.forEach(function (c) {
      if (sonuc.eklenen.indexOf(c[0]) >= 0) defter.adaylar.set(c[0], c[1]);
    });
    defter.sirali = null;
    duyur(sonuc.eklenen);
    return sonuc;
  });
}

// Changes some fields of one lead, read afresh inside the transaction:
// another tab's change to another field is kept.
export function adayiDegistir(anahtar, degisiklik) {
  var zaman = simdi();
  return yazmaIslemi(function (depo, sonucuVer) {
    var istek = depo.get(anahtar);
    istek.onsuccess = istekte(istek.transaction, function (o) {
      var k = kaydiCoz(o.target.result);
      if (!k) throw new DOMException('Aday defterde bulunamadı', 'NotFoundError');
      // The follow-up keeps its own change time for the merge of backups,
      // and its calendar event what the next calendar file needs.
      if (TAKIP_GORUNENLER.some(function (al) { return al in degisiklik; })) k = takipDegistir(k, degisiklik, zaman);
      else Object.keys(degisiklik).forEach(function (al) { k[al] = degisiklik[al]; });
      k.degisim = zaman;
      depo.put(k, anahtar);
      sonucuVer(k);
    });
  }).then(function (k) {
    defter.adaylar.set(anahtar, k);
    defter.sirali = null;
    duyur([anahtar]);
    return k;
  });
}

// Logs a call of one lead, read afresh inside the transaction (a call
// logged in another tab meanwhile is kept), with `degisiklik` (the follow-up
// done, or nothing) in the same write. Resolves with the lead as stored.
export function gorusmeyiKaydet(anahtar, gorusme, degisiklik) {
  var zaman = simdi();
  var g = { zaman: zaman, sonuc: gorusme.sonuc, not: gorusme.not };
  return yazmaIslemi(function (depo, sonucuVer) {
    var istek = depo.get(anahtar);
    istek.onsuccess = istekte(istek.transaction, function (o) {
      var k = kaydiCoz(o.target.result);
      if (!k) throw new DOMException('Aday defterde bulunamadı', 'NotFoundError');
      k = gorusmeEklenmis(k, g);
      if (degisiklik && Object.keys(degisiklik).length) k = takipDegistir(k, degisiklik, zaman);
      k.degisim = zaman;
      depo.put(k, anahtar);
      sonucuVer(k);
    });
  }).then(function (k) {
    defter.adaylar.set(anahtar, k);
    defter.sirali = null;
    duyur([anahtar]);
    return k;
  });
}

// Removes what is stored under the key, a lead or an unreadable record;
// resolves with the value exactly as it was stored (undefined: there was
// none), which geriAl can put back whole, fields of any shape included.
export function adayiSil(anahtar) {
  return yazmaIslemi(function (depo, sonucuVer) {
    var istek = depo.get(anahtar);
    istek.onsuccess = istekte(istek.transaction, function (o) {
      sonucuVer(o.target.result);
      depo.delete(anahtar);
    });
  }).then(function (deger) {
    kaydiYerlestir(anahtar, undefined);
    defter.kaydedilmemis.delete(anahtar);
    duyur([anahtar]);
    return deger;
  });
}

// Undoes a change in one transaction. Each of `adimlar` is { anahtar,
// onceki: the stored value before the change (undefined: none), sonraki:
// the change time the change left, or '' when it left nothing }. A key
// whose record has changed again since is left alone: the undo never takes
// away what came after it. Resolves with the keys put back.
export function geriAl(adimlar) {
  return yazmaIslemi(function (depo, sonucuVer) {
    var geriAlinan = [];
    sonucuVer(geriAlinan);
    adimlar.forEach(function (a) {
      var istek = depo.get(a.anahtar);
      istek.onsuccess = istekte(istek.transaction, function (o) {
        var simdiki = o.target.result;
        var degisim = simdiki && typeof simdiki === 'object' ? simdiki.degisim : undefined;
        if (a.sonraki ? degisim !== a.sonraki : simdiki !== undefined) return;
        if (a.onceki === undefined) depo.delete(a.anahtar); else depo.put(a.onceki, a.anahtar);
        geriAlinan.push(a.anahtar);
      });
    });
  }).then(function (geriAlinan) {
    adimlar.forEach(function (a) {
      if (geriAlinan.indexOf(a.anahtar) >= 0) kaydiYerlestir(a.anahtar, a.onceki);
    });
    if (geriAlinan.length) duyur(geriAlinan);
    return geriAlinan;
  });
}

// Merges a file's leads by key (see birlestir) and keeps the unreadable
// records of a backup under keys not yet taken; the book is read again
// afterwards. Resolves with the counts.
export function defteriIceAktar(metin) {
  var sonuc = yeniIceAktarma();
  return parcayiIceAktar(dosyaAdaylari(metin), sonuc).then(function () { return iceAktarmayiBitir(sonuc); });
}

// The counts of one import, and the keys it has merged so far: a file read
// in parts counts a lead that comes twice once, as one read whole does.
export function yeniIceAktarma() {
  return { eklenen: 0, guncellenen: 0, atlanan: 0, anahtarlar: [], gecersiz: 0, gorulen: new Set(), zaman: simdi() };
}

// One part of a file ({ adaylar, bozuk, ham, gecersiz }), merged in one
// transaction; the counts go into `sonuc`.
export function parcayiIceAktar(okunan, sonuc) {
  var tekil = tekillestir(okunan.adaylar);
  var ham = hamlariSec((okunan.ham || []).filter(function (b) { return !sonuc.gorulen.has(b.anahtar); }), tekil.adaylar);
  sonuc.atlanan += okunan.bozuk + tekil.atlanan + ham.atlanan;
  sonuc.gecersiz += okunan.gecersiz || 0;
  return yazmaIslemi(function (depo) {
    tekil.adaylar.forEach(function (a, anahtar) {
      var istek = depo.get(anahtar);
      istek.onsuccess = istekte(istek.transaction, function (o) {
        var karar = birlestir(o.target.result, a, sonuc.zaman);
        var ikinci = sonuc.gorulen.has(anahtar);
        sonuc.gorulen.add(anahtar);
        if (karar.islem !== 'atla') depo.put(karar.aday, anahtar);
        // A later copy in another part: the earlier one is the one left out.
        if (karar.islem === 'atla' || ikinci) { sonuc.atlanan++; return; }
        if (karar.islem === 'ekle') sonuc.eklenen++; else sonuc.guncellenen++;
        sonuc.anahtarlar.push(anahtar);
      });
    });
    ham.hamlar.forEach(function (deger, anahtar) {
      var istek = depo.get(anahtar);
      istek.onsuccess = istekte(istek.transaction, function (o) {
        sonuc.gorulen.add(anahtar);
        if (o.target.result !== undefined) { sonuc.atlanan++; return; }
        depo.put(deger, anahtar);
        sonuc.eklenen++;
        sonuc.anahtarlar.push(anahtar);
      });
    });
  });
}

export function iceAktarmayiBitir(sonuc) {
  return hepsiniOku().then(function () {
    duyur(null);
    return { eklenen: sonuc.eklenen, guncellenen: sonuc.guncellenen, atlanan: sonuc.atlanan, anahtarlar: sonuc.anahtarlar,
             gecersiz: sonuc.gecersiz };
  });
}

// What came from outside the book, the rep's own leads as another computer of theirs left them, in one transaction.
// `adaylar` is [key, lead as read from a file (dosyadanAday)]: a lead not in the book comes in, one whose change is
// newer than the book's is merged as an import merges it (only the fields it carries; notes, call notes and
// follow-ups stay; calls are a union); `silinecekler` is [key, time]: a lead whose last change is older goes. The
// change times are the ones that came, never now. Resolves with the keys changed.
export function disaridanAl(adaylar, silinecekler) {
  var zaman = simdi();
  return yazmaIslemi(function (depo, sonucuVer) {
    var degisen = [];
    sonucuVer(degisen);
    adaylar.forEach(function (c) {
      var istek = depo.get(c[0]);
      istek.onsuccess = istekte(istek.transaction, function (o) {
        var deger = o.target.result;
        var k = kaydiCoz(deger);
        if (deger !== undefined && (!k || !(c[1].degisim > k.degisim))) return;
        var karar = birlestir(deger, c[1], zaman);
        if (karar.islem === 'atla') return;
        depo.put(karar.aday, c[0]);
        degisen.push([c[0], karar.aday]);
      });
    });
    silinecekler.forEach(function (c) {
      var istek = depo.get(c[0]);
      istek.onsuccess = istekte(istek.transaction, function (o) {
        var k = kaydiCoz(o.target.result);
        if (!k || !(c[1] > k.degisim)) return;
        depo.delete(c[0]);
        degisen.push([c[0], undefined]);
      });
    });
  }).then(function (degisen) {
    degisen.forEach(function (c) {
      kaydiYerlestir(c[0], c[1]);
      if (c[1] === undefined) defter.kaydedilmemis.delete(c[0]);
    });
    var anahtarlar = degisen.map(function (c) { return c[0]; });
    if (anahtarlar.length) duyur(anahtarlar, true);
    return anahtarlar;
  });
}

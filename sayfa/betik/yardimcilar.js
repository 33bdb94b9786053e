// Helpers for the page's elements: finding and making them, messages, the book's error line, a delayed save, dates, downloads, the clipboard, telephone links.

import { WHATSAPP_ADRESI, telefonNumarasi, telefonuBicimle, whatsappNumarasi } from './metin.js';

export function bul(kimlik) { return document.getElementById(kimlik); }

// Every text that comes from a record goes onto the page through
// textContent: the records are the business's own words from the web.
export function oge(etiket, sinif, metin) {
  var o = document.createElement(etiket);
  if (sinif) o.className = sinif;
  if (metin !== undefined) o.textContent = metin;
  return o;
}

export function mesajVer(kimlik, metin, hataMi) {
  var m = bul(kimlik);
  m.textContent = metin;
  m.classList.toggle('hata', !!hataMi);
}

// The book's error line, which every view of the book writes to ('' clears it).
export function hataGoster(metin) {
  var h = bul('defter-hatasi');
  h.textContent = metin;
  h.hidden = !metin;
}

// A text that saves itself a moment after the rep's last keystroke, one
// wait per lead: `ertele(anahtar, kaydet)` starts the wait again, `bitir`
// drops a waiting save (the caller then saves at once, or not at all) and
// says whether one waited, `bekliyor` tells whether one waits, so that a
// field whose text is not stored yet keeps what the rep typed.
export function gecikmeliKayit(beklemeMs) {
  var bekleyenler = new Map();  // key -> its timer
  function bitir(anahtar) {
    var z = bekleyenler.get(anahtar);
    if (z === undefined) return false;
    window.clearTimeout(z);
    bekleyenler.delete(anahtar);
    return true;
  }
  return {
    ertele: function (anahtar, kaydet) {
      bitir(anahtar);
      bekleyenler.set(anahtar, window.setTimeout(function () {
        bekleyenler.delete(anahtar);
        kaydet();
      }, beklemeMs));
    },
    bitir: bitir,
    bekliyor: function (anahtar) { return bekleyenler.has(anahtar); }
  };
}

// One formatter for all dates: making one per call costs more than the
// rest of a book row.
var TARIH_BICIMI = new Intl.DateTimeFormat('tr-TR', {
  day: '2-digit', month: '2-digit', year: 'numeric', hour: '2-digit', minute: '2-digit'
});
export function tarihMetni(t) { return TARIH_BICIMI.format(t); }

// A Blob behind a blob: address, clicked on an <a download>: no data
// leaves the browser and nothing needs to be evaluated.
export function indir(metin, ad, tur) {
  var adres = URL.createObjectURL(new Blob([metin], { type: tur }));
  var a = document.createElement('a');
  a.href = adres;
  a.download = ad;
  document.body.appendChild(a);
  a.click();
  a.remove();
  window.setTimeout(function () { URL.revokeObjectURL(adres); }, 10000);
}

export function panoyaYaz(metin) {
  if (navigator.clipboard && navigator.clipboard.writeText) {
    return navigator.clipboard.writeText(metin).catch(function () { return eskiYoldanKopyala(metin); });
  }
  return eskiYoldanKopyala(metin);
}

function eskiYoldanKopyala(metin) {
  return new Promise(function (tamam, red) {
    var alan = document.createElement('textarea');
    alan.value = metin;
    alan.setAttribute('readonly', '');
    alan.className = 'gizli-kopya';
    document.body.appendChild(alan);
    alan.select();
    var oldu = false;
    try { oldu = document.execCommand('copy'); } catch (e) { oldu = false; }
    alan.remove();
    if (oldu) tamam(); else red(new Error('kopyalanamadı'));
  });
}

// The telephone as a call link, and a Turkish mobile number also as a
// WhatsApp link; a text that is no number stays text. A Turkish number is
// shown as it is dialled, whatever form the listing gave it.
export function telefonBaglantilari(metin) {
  var kap = oge('span', 'baglantilar');
  var numara = metin === '-' ? '' : telefonNumarasi(metin);
  if (!numara) { kap.appendChild(document.createTextNode(metin)); return kap; }
  var gosterilen = telefonuBicimle(metin);
  var tel = oge('a', 'tel', gosterilen);
  tel.href = 'tel:' + numara;
  tel.setAttribute('aria-label', gosterilen + ' numarasını ara');
  // A number of a usual length never breaks; only a long text of digits may.
  if (gosterilen.length <= 20) tel.classList.add('bolunmez');
  kap.appendChild(tel);
  var wa = whatsappNumarasi(metin);
  if (wa) {
    var w = oge('a', 'whatsapp', 'WhatsApp');
    w.href = WHATSAPP_ADRESI + wa;
    w.target = '_blank';
    w.rel = 'noopener noreferrer';
    w.setAttribute('aria-label', gosterilen + ' için WhatsApp (yeni sekmede)');
    kap.appendChild(w);
  }
  return kap;
}

// The call log on screen: "Görüşme ekle" with its outcomes on a book row and on a result in the book, the last call, the whole log on demand.

import { gorunenAd } from './metin.js';
import { GORUSME_NOTU_EN_COK, GORUSME_SONUCLARI, gorusmeMetni, sonGorusme } from './gorusme.js';
import { defter, ekranDegeri } from './defter_modeli.js';
import { hataGoster, mesajVer, oge } from './yardimcilar.js';
import { defterHatasi, gorusmeyiKaydet } from './defter_deposu.js';

// What the rest of the book does after a call was logged: every place that
// shows the lead drawn again. Those places hold this file's call boxes, so
// the wiring hands it over once, as the page comes up.
var degisti = function () {};  // (anahtar)
export function gorusmeleriBagla(degistiginde) { degisti = degistiginde; }

// The four outcomes as buttons, one click each; `sec(sonuc)` is told the
// one chosen. `vazgec`, when given, is a last button that takes nothing.
function sonucDugmeleri(firmaAdi, sec, vazgec) {
  var kap = oge('span', 'sonuc-secimleri');
  GORUSME_SONUCLARI.forEach(function (s) {
    var d = oge('button', 'kucuk sonuc', s);
    d.type = 'button';
    d.dataset.sonuc = s;
    d.setAttribute('aria-label', firmaAdi + ': ' + s);
    d.addEventListener('click', function () { sec(s); });
    kap.appendChild(d);
  });
  if (vazgec) {
    var v = oge('button', 'kucuk vazgec', 'Vazgeç');
    v.type = 'button';
    v.addEventListener('click', vazgec);
    kap.appendChild(v);
  }
  return kap;
}

// Stores the call; a refused write is said on the book's error line and
// the call's form stays open with what the rep typed.
function gorusmeyiLogla(anahtar, gorusme, degisiklik) {
  return gorusmeyiKaydet(anahtar, gorusme, degisiklik).then(function (k) {
    hataGoster('');
    degisti(anahtar);
    return k;
  }, function (e) {
    hataGoster('Görüşme kaydedilmedi: ' + defterHatasi(e));
    throw e;
  });
}

// The lead's calls: the last one and how many, the log when opened, and
// "Görüşme ekle"; shown once gorusmeKutusunuGuncelle has filled it. The log and the form are made when first needed: a long
// book's rows stay cheap.
export function gorusmeKutusu(anahtar) {
  var kutu = oge('div', 'gorusme');
  kutu.dataset.anahtar = anahtar;
  kutu.appendChild(oge('span', 'kucuk-yazi son-gorusme'));
  var gecmis = oge('details', 'gorusme-gecmisi');
  gecmis.appendChild(oge('summary'));
  gecmis.addEventListener('toggle', function () {
    if (gecmis.open) gorusmeKutusunuGuncelle(kutu, ekranDegeri(anahtar));
  });
  kutu.appendChild(gecmis);
  var ekle = oge('button', 'kucuk gorusme-ekle', 'Görüşme ekle');
  ekle.type = 'button';
  ekle.addEventListener('click', function () {
    var form = kutu.querySelector('.gorusme-formu');
    if (!form) { form = gorusmeFormu(kutu, anahtar); kutu.appendChild(form); }
    form.hidden = !form.hidden;
    ekle.setAttribute('aria-expanded', String(!form.hidden));
    if (!form.hidden) form.querySelector('input').focus();
  });
  ekle.setAttribute('aria-expanded', 'false');
  kutu.appendChild(ekle);
  return kutu;  // filled by gorusmeKutusunuGuncelle, as its row is
}

function gorusmeFormu(kutu, anahtar) {
  var k = defter.adaylar.get(anahtar);
  var form = oge('div', 'gorusme-formu');
  form.hidden = true;
  var l = oge('label', 'takip-alani');
  l.appendChild(oge('span', 'kucuk-yazi', 'Kısa not (isteğe bağlı)'));
  var not = document.createElement('input');
  not.type = 'text';
  not.className = 'gorusme-notu';
  not.maxLength = GORUSME_NOTU_EN_COK;
  not.setAttribute('aria-label', 'Görüşme notu: ' + gorunenAd(k));
  l.appendChild(not);
  form.appendChild(l);
  var ekle = kutu.querySelector('button.gorusme-ekle');
  function kapat() {
    form.hidden = true;
    ekle.setAttribute('aria-expanded', 'false');
    ekle.focus();
  }
  form.appendChild(sonucDugmeleri(gorunenAd(k), function (sonuc) {
    gorusmeyiLogla(anahtar, { sonuc: sonuc, not: not.value.trim() }).then(function () {
      not.value = '';
      mesajVer('defter-mesaji', '“' + gorunenAd(k) + '” için görüşme kaydedildi: ' + sonuc + '.');
      kapat();
    }, function () { /* said on the error line */ });
  }, kapat));
  return form;
}

export function gorusmeKutusunuGuncelle(kutu, k) {
  if (!kutu || !k) return;
  var simdiki = new Date();
  var son = sonGorusme(k);
  var sonMetni = kutu.querySelector('.son-gorusme');
  sonMetni.textContent = son ? 'Son görüşme: ' + gorusmeMetni(son, simdiki) : '';
  sonMetni.hidden = !son;
  var gecmis = kutu.querySelector('details.gorusme-gecmisi');
  gecmis.hidden = !son;
  gecmis.querySelector('summary').textContent = 'Görüşmeler (' + k.gorusmeler.length + ')';
  var liste = gecmis.querySelector('ol');
  if (!gecmis.open) { if (liste) liste.remove(); return; }
  if (!liste) { liste = oge('ol', 'gorusme-listesi'); gecmis.appendChild(liste); }
  liste.textContent = '';
  // The newest first, as the rep reads back what happened.
  k.gorusmeler.slice().reverse().forEach(function (g) {
    var li = oge('li', '', gorusmeMetni(g, simdiki));
    if (g.not) li.appendChild(oge('span', 'kucuk-yazi', g.not));
    liste.appendChild(li);
  });
}

// A result already in the book shows its last call and can log one.
export function sonucGorusmesiniGoster(tr, anahtar, k) {
  var hucre = tr.querySelector('td.eylem');
  var kutu = hucre.querySelector('.gorusme');
  if (k && !kutu) { kutu = gorusmeKutusu(anahtar); hucre.appendChild(kutu); }
  if (kutu) {
    kutu.hidden = !k;
    if (k) gorusmeKutusunuGuncelle(kutu, k);
  }
}

// "Tamamlandı" in today's calls: how the call went, one click, logged with
// the follow-up done in the same write; then the next follow-up is offered.
export function tamamlamaSorusu(li, anahtar, k, tamamlandi) {
  var eylemler = li.querySelector('.bugun-eylemleri');
  var soru = oge('div', 'tamamlama-sorusu');
  soru.appendChild(oge('span', '', 'Görüşme nasıl geçti? '));
  function geri() {
    soru.remove();
    eylemler.hidden = false;
    eylemler.querySelector('button.tamam').focus();
  }
  soru.appendChild(sonucDugmeleri(gorunenAd(k), function (sonuc) {
    gorusmeyiLogla(anahtar, { sonuc: sonuc, not: '' }, { takip_tarihi: '', takip_saati: '', takip_notu: '' })
        .then(function () { tamamlandi(); }, function () { /* said on the error line */ });
  }, geri));
  eylemler.hidden = true;
  li.appendChild(soru);
  soru.querySelector('button').focus();
}

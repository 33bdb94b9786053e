// The team's leads that are not in my book, with who has each and what they did, and "Deftere ekle" for each. A
// team of 50,000 leads is counted, never drawn at once: the list is read only while it is open, and drawn a page
// at a time.

import { defter } from './defter_modeli.js';
import { defterHatasi, deftereEkle } from './defter_deposu.js';
import { gorunenAd } from './metin.js';
import { bul, mesajVer, oge, telefonBaglantilari } from './yardimcilar.js';
import { kaliciligiIste } from './yedek_gorunumu.js';
import { ekipDurumu } from './ekip_durumu.js';
import { eklenecekKayit, olmayanSayisi, olmayanlar } from './ekip_dizini.js';
import { dizin, ekipGorunumuDinle } from './ekip_isaretleri.js';

const SAYFA_BOYU = 50;
// Changes come in batches while the team's documents arrive: the list is read again at most this often.
const GECIKME_MS = 300;

let gosterilen = SAYFA_BOYU;
let zamanlayici = null;
let defteriGoster = () => {};

function defterimde(anahtar) { return defter.adaylar.has(anahtar) || defter.bozuklar.has(anahtar); }

function adayOgesi(o) {
  const ad = gorunenAd(o.aday);
  const li = oge('li');
  li.dataset.anahtar = o.anahtar;
  const bas = oge('div', 'ekip-adayi');
  bas.appendChild(oge('strong', 'ad', ad));
  bas.appendChild(telefonBaglantilari(o.aday.telefon || '-'));
  li.appendChild(bas);
  const yer = [o.arama.sektor, o.arama.il_ilce].filter(Boolean).join(' · ');
  if (yer) li.appendChild(oge('span', 'kucuk-yazi', yer));
  const isaretler = oge('ul', 'ekip-isaretleri');
  isaretler.setAttribute('aria-label', 'Ekipte');
  for (const i of o.isaretler) isaretler.appendChild(oge('li', '', i.metin));
  li.appendChild(isaretler);
  const dugme = oge('button', 'kucuk ekle', 'Deftere ekle');
  dugme.type = 'button';
  dugme.setAttribute('aria-label', ad + ' adayını deftere ekle');
  dugme.addEventListener('click', () => ekle(o, ad, dugme));
  li.appendChild(dugme);
  return li;
}

// Into my book as a result row goes: a new lead of mine, its status the first one, from the search it came from.
function ekle(o, ad, dugme) {
  dugme.disabled = true;
  const { kayit, arama } = eklenecekKayit(o);
  const sira = [...bul('ekip-adaylari-listesi').querySelectorAll('button.ekle')].indexOf(dugme);
  deftereEkle([kayit], arama).then((s) => {
    if (s.eklenen.length) kaliciligiIste();
    mesajVer('ekip-adaylari-mesaji', s.eklenen.length ? '“' + ad + '” deftere eklendi.' :
      '“' + ad + '” zaten defterdeydi.');
    defteriGoster();
    ciz();
    // The focus goes on to the next lead's button, where the rep works on.
    const dugmeler = bul('ekip-adaylari-listesi').querySelectorAll('button.ekle');
    (dugmeler[Math.min(sira, dugmeler.length - 1)] || bul('ekip-adaylari-basligi')).focus();
  }, (e) => {
    dugme.disabled = false;
    mesajVer('ekip-adaylari-mesaji', 'Deftere eklenemedi: ' + defterHatasi(e) + ' Aday kaydedilmedi.', true);
  });
}

function ciz() {
  window.clearTimeout(zamanlayici);
  zamanlayici = null;
  const kutu = bul('ekip-adaylari');
  kutu.hidden = !ekipDurumu.esitleme;
  const liste = bul('ekip-adaylari-listesi');
  const daha = bul('ekip-adaylari-daha');
  if (kutu.hidden) {
    liste.textContent = '';
    return;
  }
  bul('ekip-adaylari-basligi').textContent =
    'Ekipte olup defterimde olmayan adaylar (' + olmayanSayisi(dizin, defterimde) + ')';
  if (!kutu.open) {
    liste.textContent = '';
    daha.hidden = true;
    return;
  }
  const { toplam, liste: ilkler } = olmayanlar(dizin, defterimde, new Date(), gosterilen);
  const parca = document.createDocumentFragment();
  for (const o of ilkler) parca.appendChild(adayOgesi(o));
  liste.textContent = '';
  liste.appendChild(parca);
  bul('ekip-adaylari-bos').hidden = toplam > 0;
  daha.hidden = ilkler.length >= toplam;
  daha.textContent = 'Daha fazla göster (' + (toplam - ilkler.length) + ' kaldı)';
}

function sonraCiz() {
  if (!zamanlayici) zamanlayici = window.setTimeout(ciz, GECIKME_MS);
}

// `defteriGosterici` draws the book again after a lead is added (defter_gorunumu's defteriGoster).
export function ekipAdaylariniKur(defteriGosterici) {
  defteriGoster = defteriGosterici;
  bul('ekip-adaylari').addEventListener('toggle', () => {
    gosterilen = SAYFA_BOYU;
    ciz();
  });
  bul('ekip-adaylari-daha').addEventListener('click', () => {
    gosterilen += SAYFA_BOYU;
    ciz();
  });
  // A connection that comes or goes is drawn at once; documents and the book's changes a moment later.
  ekipGorunumuDinle((anahtarlar) => {
    if (!anahtarlar && !!ekipDurumu.esitleme === bul('ekip-adaylari').hidden) ciz(); else sonraCiz();
  });
}

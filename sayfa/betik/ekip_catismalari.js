// A lead of mine changed on two computers while they were apart, or deleted on one and changed on the other: every
// version with who and when, and the rep keeps one. The others end here and, once synced, everywhere; none is
// dropped before the rep has chosen, whichever the database would call its winner.

import { defter, simdi } from './defter_modeli.js';
import { gorunenAd } from './metin.js';
import { bul, mesajVer, oge } from './yardimcilar.js';
import { ekipDurumu } from './ekip_durumu.js';
import { kimliginAnahtari, secimDamgalari } from './ekip_dizini.js';
import { surumMetni } from './ekip_modeli.js';
import { ekipGorunumuDinle } from './ekip_isaretleri.js';

let cizilen = '';  // the conflicts on screen (ids and revs), so that an unrelated change leaves the buttons alone

function adi(id, surumler) {
  const canli = surumler.find((s) => !s.silindi);
  const k = defter.adaylar.get(kimliginAnahtari(id));
  return gorunenAd(canli ? canli.belge : k || { firma_adi: '' });
}

// The others end (the sync's sec); then the choice is written again as of now (secimDamgalari), so that the book
// on every computer takes it, whichever version that book held.
function sec(id, surum, li) {
  const esitleme = ekipDurumu.esitleme;
  if (!esitleme) return;
  const neden = (e) => (e && (e.reason || e.message)) || String(e);
  for (const d of li.querySelectorAll('button')) d.disabled = true;
  esitleme.sec(id, surum.rev).then(() => {
    ciz();
    bul('ekip-catismalari-basligi').focus();
    return esitleme.yerel.get(id, { open_revs: 'all' }).then(async (yapraklar) => {
      for (const d of secimDamgalari(id, surum, yapraklar, simdi())) await esitleme.yerel.put(d);
      esitleme.yetis().catch(() => {});
      mesajVer('ekip-catismalari-mesaji', 'Seçilen sürüm kaldı; öbürleri kaldırıldı.');
    }, (e) => {
      mesajVer('ekip-catismalari-mesaji', 'Seçilen sürüm kaldı; öbürleri kaldırıldı, ama öbür bilgisayarın defteri ' +
        'onu almayabilir: ' + neden(e), true);
    });
  }, (e) => {
    for (const d of li.querySelectorAll('button')) d.disabled = false;
    mesajVer('ekip-catismalari-mesaji', 'Seçim kaydedilemedi: ' + neden(e) + ' Sürümlerin hepsi duruyor.', true);
  });
}

function ciz() {
  const esitleme = ekipDurumu.esitleme;
  const catismalar = esitleme ? esitleme.catismalar() : new Map();
  const imza = [...catismalar].map(([id, s]) => id + ' ' + s.map((v) => v.rev).join(' ')).join('\n');
  const kutu = bul('ekip-catismalari');
  kutu.hidden = catismalar.size === 0;
  if (imza === cizilen) return;
  cizilen = imza;
  const liste = bul('ekip-catismalari-listesi');
  liste.textContent = '';
  for (const [id, surumler] of catismalar) {
    const li = oge('li');
    li.dataset.kimlik = id;
    const ad = adi(id, surumler);
    li.appendChild(oge('strong', 'ad', ad));
    const ol = oge('ol', 'surumler');
    for (const s of surumler) {
      const m = surumMetni(s);
      const satir = oge('li', s.silindi ? 'silinmis' : '');
      satir.appendChild(oge('span', 'surum', m));
      const d = oge('button', 'kucuk', 'Bunu seç');
      d.type = 'button';
      d.setAttribute('aria-label', ad + ': ' + m + ' sürümünü seç');
      d.addEventListener('click', () => sec(id, s, li));
      satir.appendChild(d);
      ol.appendChild(satir);
    }
    li.appendChild(ol);
    liste.appendChild(li);
  }
}

export function ekipCatismalariniKur() {
  ekipGorunumuDinle(() => ciz());
}

// Colleagues' marks on screen: what the team did with a lead on its result row and its book row, and "Ekipte kimse
// aramadı" among the book's filters; the team's documents by lead, which the other team views read too.

import { anahtarBul } from './defter_modeli.js';
import { kayitlariOku, sonucSatirlari } from './sonuclar.js';
import { bul, oge } from './yardimcilar.js';
import { ekipDegisince, ekipDurumu } from './ekip_durumu.js';
import { ekipDizini, isaretMetinleri, kimseAramadi } from './ekip_dizini.js';

// A filter on a long book waits this long after a change of the team, so that a first pull of thousands of
// documents, which comes in batches, filters the book once a batch rather than once a document.
const SUZGEC_GECIKMESI_MS = 300;

export const dizin = ekipDizini();
let suzgec = '';          // the book's team filter: '' every lead, 'kimse' those nobody of the team called
let kitap = null;         // the book's list, from the wiring: satiriTazele, listeyiGoster, defteriGoster
let sonucAnahtarlari = null;
let listeZamanlayicisi = null;
const dinleyenler = [];

// The marks of colleagues on a row (a result's or the book's), under the business's name; none while the rep has
// no team. Called wherever a row is drawn or drawn again.
export function ekipIsaretiniGoster(tr, anahtar) {
  const metinler = ekipDurumu.esitleme ?
    isaretMetinleri(dizin.belgeler(anahtar), ekipDurumu.temsilci, new Date()) : [];
  let kutu = tr.querySelector('.ekip-isaretleri');
  if (!metinler.length) {
    if (kutu) kutu.remove();
    return;
  }
  if (!kutu) {
    kutu = oge('ul', 'ekip-isaretleri');
    kutu.setAttribute('aria-label', 'Ekipte');
    tr.querySelector('td.firma').appendChild(kutu);
  }
  kutu.textContent = '';
  for (const m of metinler) kutu.appendChild(oge('li', '', m));
}

// The book's list (defter_modeli's suzulmus), less what the team filter leaves out.
export function ekipSuzgeci(liste) {
  if (suzgec !== 'kimse' || !ekipDurumu.esitleme) return liste;
  return liste.filter((g) => kimseAramadi(g.k, dizin.belgeler(g.anahtar)));
}

export function ekipSuzgeciniKoy(deger) { suzgec = deger; }

// `f(anahtarlar)` hears of the leads whose team documents changed (a Set of keys), or null when the connection or
// the book itself changed; the index is up to date by then.
export function ekipGorunumuDinle(f) { dinleyenler.push(f); }

function haberVer(anahtarlar) {
  for (const f of dinleyenler) f(anahtarlar);
}

// The book was drawn again (a lead added, removed, another tab's change): the team's views that depend on what
// the book holds follow it.
export function ekipDefteriDegisti() { haberVer(null); }

// The filter is there only while the rep has a team; without one it lets every lead through again.
function suzgeciGoster() {
  const bagli = !!ekipDurumu.esitleme;
  bul('defter-ekip-alani').hidden = !bagli;
  if (!bagli && suzgec) {
    suzgec = '';
    bul('defter-ekip').value = '';
  }
}

function sonucSatirlariniTazele(anahtarlar) {
  if (!sonucAnahtarlari) sonucAnahtarlari = kayitlariOku().map(anahtarBul);
  sonucSatirlari.forEach((tr, i) => {
    if (anahtarlar.has(sonucAnahtarlari[i])) ekipIsaretiniGoster(tr, sonucAnahtarlari[i]);
  });
}

function listeyiSonraGoster() {
  if (listeZamanlayicisi) return;
  listeZamanlayicisi = window.setTimeout(() => {
    listeZamanlayicisi = null;
    kitap.listeyiGoster();
  }, SUZGEC_GECIKMESI_MS);
}

function degisti(kimlikler) {
  const esitleme = ekipDurumu.esitleme;
  if (!kimlikler || !esitleme) {
    // Another connection, or none: everything is drawn again from what the local copy holds.
    dizin.yenile(esitleme ? esitleme.belgeler() : []);
    suzgeciGoster();
    kitap.defteriGoster();
    return;
  }
  const degisen = dizin.guncelle(kimlikler, (id) => esitleme.belge(id));
  if (!degisen.size) return;
  for (const a of degisen) kitap.satiriTazele(a);
  sonucSatirlariniTazele(degisen);
  if (suzgec === 'kimse') listeyiSonraGoster();
  haberVer(degisen);
}

// `liste` is the book's list: { satiriTazele(anahtar), listeyiGoster(), defteriGoster() }.
export function ekipIsaretleriniBagla(liste) {
  kitap = liste;
  suzgeciGoster();
  ekipDegisince(degisti);
}

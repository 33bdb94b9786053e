// The team's connection in the page: asks the program whether the rep is connected to a team, starts the team's sync
// for the rep and the team it names, and stops it when the connection is removed or another one made.

import PouchDB from './ekip_pouchdb.js';
import { ekipEsitlemesi } from './ekip_esitleme.js';
import { ekipDegisti, ekipDurumu } from './ekip_durumu.js';
import { defterDeposu } from './defter_deposu.js';
import { defterBagi, ekipAnahtari } from './ekip_defter.js';

// Who else hears of the sync: `durum(d)` its state, `belgeler(kimlikler)` the team's documents changed in the
// local copy, `basladi(esitleme)` a sync started for a connection (the book is then brought to the team).
const dinleyiciler = { durum: [], belgeler: [], basladi: [] };
export function esitlemeyiDinle(tur, f) { dinleyiciler[tur].push(f); }

// A listener's failure is reported apart from the sync, which goes on.
function herkeseSoyle(tur, deger) {
  for (const f of dinleyiciler[tur]) {
    try { f(deger); } catch (e) { Promise.reject(e); }
  }
}
function ekibeSoyle(kimlikler) {
  try { ekipDegisti(kimlikler); } catch (e) { Promise.reject(e); }
}

// The program's word on the connection: { bagli, metin, sunucu, ekip, kullanici, not?, hata? }.
export async function baglantiyiOku() {
  const y = await fetch('/ekip-baglantisi', { cache: 'no-store', credentials: 'same-origin' });
  const d = await y.json();
  if (!d || typeof d !== 'object') throw new Error('Ekip bağlantısı okunamadı.');
  return d;
}

// Each connection the page acts on counts one up: an answer overtaken by a newer one starts nothing.
let kusak = 0;
let bag = null;                // the book's tie to the running sync (ekip_defter.js)
let tazele = () => {};         // shows the book again after the team changed it
// The states after which the sync has done its first round (caught up, or failed): the book is then brought in,
// against what the team already holds of the rep's.
const ILK_TUR_SURUYOR = new Set(['baslamadi', 'esitleniyor']);

function esitlemeyiBirak() {
  const eski = ekipDurumu.esitleme;
  if (!eski) return false;
  ekipDurumu.esitleme = null;
  ekipDurumu.temsilci = '';
  ekipDurumu.ekip = '';
  defterDeposu.yazildi = () => {};
  if (bag) bag.durdur();
  bag = null;
  eski.durdur();
  return true;
}

// The sync as the connection `d` (the program's word) says: stopped when not connected, started for its rep and
// team, left running when it is the same one already, unless `bastan` (the rep connected again: a sync that was
// refused its login waits for exactly that).
export async function esitlemeyiKur(d, bastan) {
  const nesil = ++kusak;
  const bagli = !!(d && d.bagli && d.kullanici && d.ekip);
  const ayni = bagli && !bastan && ekipDurumu.esitleme && ekipDurumu.temsilci === d.kullanici &&
    ekipDurumu.ekip === d.ekip;
  if (ayni) return ekipDurumu.esitleme;
  const birakildi = esitlemeyiBirak();
  if (!bagli) {
    if (birakildi) ekibeSoyle(null);
    herkeseSoyle('durum', null);
    return null;
  }
  let getirildi = false;
  const esitleme = ekipEsitlemesi({
    PouchDB,
    temsilci: d.kullanici,
    ekip: d.ekip,
    anahtarBul: ekipAnahtari,
    durumDegisti: (durum) => {
      if (ekipDurumu.esitleme !== esitleme) return;
      // Only the syncing tab brings the book in, once per start: every tab of the profile shares the local copy.
      if (!getirildi && esitleme.liderMi() && !ILK_TUR_SURUYOR.has(durum.tur)) {
        getirildi = true;
        bu.tumDefteriGetir();
      }
      herkeseSoyle('durum', durum);
    },
    belgelerDegisti: (kimlikler) => {
      if (ekipDurumu.esitleme !== esitleme) return;
      bu.ekiptenGeldi(kimlikler);
      ekibeSoyle(kimlikler);
      herkeseSoyle('belgeler', kimlikler);
    },
  });
  const bu = defterBagi(esitleme, d.kullanici, () => tazele());
  bag = bu;
  defterDeposu.yazildi = (anahtarlar) => { bu.yazildi(anahtarlar); };
  ekipDurumu.esitleme = esitleme;
  ekipDurumu.temsilci = d.kullanici;
  ekipDurumu.ekip = d.ekip;
  ekibeSoyle(null);
  herkeseSoyle('durum', esitleme.durum());
  await esitleme.baslat();
  if (nesil === kusak && ekipDurumu.esitleme === esitleme) herkeseSoyle('basladi', esitleme);
  return esitleme;
}

// The other tabs of the profile hear when the rep connects or removes the connection in one of them, and follow.
let kanal = null;
try { kanal = new window.BroadcastChannel('dorvek-ekip-baglantisi'); } catch (e) { kanal = null; }
export function baglantiyiDuyur() { if (kanal) kanal.postMessage({ degisti: true }); }

async function yenidenOku(bastan) {
  let d;
  try { d = await baglantiyiOku(); } catch (e) { return null; }
  await esitlemeyiKur(d, bastan);
  return d;
}

// On the page's load: the connection the program keeps, and its sync; `tazeleyen()` shows the book again after the
// team changed it. Resolves with the program's word (null when it could not be read: the page then works as
// without a team).
export function ekibiBaslat(tazeleyen) {
  tazele = tazeleyen;
  if (kanal) kanal.onmessage = () => { yenidenOku(true); };
  return yenidenOku(false);
}

// The rep's book and the team's copy of it: every write to the book goes to the lead's shared document in the local
// copy, the whole book is brought in once the sync has caught up, and the rep's own documents changed on another
// computer come back into the book.

import { anahtarBul, defter, simdi } from './defter_modeli.js';
import { defterDeposu, disaridanAl } from './defter_deposu.js';
import { defteregelecek, ekibeYazilacaklar, gidecekKayit, paylasilanDegisti } from './ekip_eslesme.js';
import { ortakBelge } from './ekip_modeli.js';

// The book's own key of a lead, carried beside the record handed to the sync: a lead keeps the key it was stored
// under even where its fields would now make another.
export const DEFTER_ANAHTARI = Symbol('defter anahtarı');
export function ekipAnahtari(k) { return (k && k[DEFTER_ANAHTARI]) || anahtarBul(k); }

// Documents written to the local copy at once when the whole book is brought in.
const TOPLU = 500;

function kayitla(anahtar, k) { return Object.assign({}, k, { [DEFTER_ANAHTARI]: anahtar }); }

// The documents of the local copy under the ids asked, each { id, belge } (the live version) or { id, silme } (the
// deletion the rep wrote, with its lead and time), leaving out those not there.
async function belgeleriOku(yerel, kimlikler) {
  const sonuc = [];
  for (let i = 0; i < kimlikler.length; i += TOPLU) {
    const r = await yerel.allDocs({ keys: kimlikler.slice(i, i + TOPLU), include_docs: true });
    for (const s of r.rows) {
      if (!s.value) continue;
      if (!s.value.deleted) { if (s.doc) sonuc.push({ id: s.id, belge: s.doc }); continue; }
      const silme = await yerel.get(s.id, { rev: s.value.rev }).catch(() => null);
      if (silme) sonuc.push({ id: s.id, silme });
    }
  }
  return sonuc;
}

// The tie between the book and one running sync: `esitleme` (ekip_esitleme.js's controller) for the rep `temsilci`;
// `tazele()` shows the book again after the team changed it.
export function defterBagi(esitleme, temsilci, tazele) {
  const benim = temsilci + '/';
  let sira = Promise.resolve();
  let bitti = false;
  // One thing at a time: the book's writes, the team's changes and the whole book brought in never cross, so a
  // document is never written from two readings of it at once.
  function sirayaKoy(is) {
    const p = sira.then(() => (bitti ? null : is()));
    sira = p.catch(() => {});
    return p;
  }

  // What the rep wrote, by key: each lead as the book now holds it goes out, unless nothing shared changed (a note),
  // an undone one as a change made now; a key no longer in the book is the lead deleted. A key whose record cannot
  // be read is left as the team has it.
  async function yazilanlariGonder(anahtarlar) {
    for (const anahtar of anahtarlar) {
      if (bitti) return;
      const k = defter.adaylar.get(anahtar);
      if (k) {
        const kayit = kayitla(anahtar, k);
        const yeni = ortakBelge(kayit, temsilci, ekipAnahtari);
        const eski = await esitleme.yerel.get(yeni._id).catch(() => null);
        if (eski && !paylasilanDegisti(eski, yeni)) continue;
        await esitleme.yaz(gidecekKayit(eski, kayit, simdi()));
      } else if (!defter.bozuklar.has(anahtar)) await esitleme.sil(anahtar, simdi());
    }
  }

  // The whole book against what the local copy holds of the rep's: only what differs is written, in batches (see
  // ekibeYazilacaklar). A lead the local copy has no live document for may have a deletion there, read first.
  async function tumDefteriGetir() {
    await defterDeposu.hazir;
    const varolan = new Map();
    for (const b of esitleme.belgeler()) if (b._id.startsWith(benim)) varolan.set(b._id, b);
    const bilinmeyen = [];
    for (const anahtar of defter.adaylar.keys()) {
      const id = benim + anahtar;
      if (!varolan.has(id)) bilinmeyen.push(id);
    }
    const silinen = new Map();
    for (const s of await belgeleriOku(esitleme.yerel, bilinmeyen)) if (s.silme) silinen.set(s.id, s.silme);
    const yazilacak = ekibeYazilacaklar(defter.adaylar, varolan, silinen, temsilci, kayitla, ekipAnahtari);
    let yazilan = 0;
    for (let i = 0; i < yazilacak.length && !bitti; i += TOPLU) {
      const sonuc = await esitleme.yerel.bulkDocs(yazilacak.slice(i, i + TOPLU));
      yazilan += sonuc.filter((s) => s.ok).length;
    }
    if (yazilan) await esitleme.yetis();
    return yazilan;
  }

  // The team's documents changed in the local copy: those of mine that are newer than the book's lead come into the
  // book (defteregelecek). A lead whose versions are in conflict waits for the rep's choice.
  async function ekiptenGelenler(kimlikler) {
    const mine = kimlikler.filter((id) => id.startsWith(benim) && !esitleme.catismalar().has(id));
    if (!mine.length) return [];
    await defterDeposu.hazir;
    const adaylar = [], silinecekler = [];
    for (const s of await belgeleriOku(esitleme.yerel, mine)) {
      const d = s.silme || s.belge;
      const anahtar = typeof d.anahtar === 'string' ? d.anahtar : '';
      const ne = defteregelecek(d, temsilci, defter.adaylar.get(anahtar), defter.bozuklar.has(anahtar));
      if (ne && ne.ekle) adaylar.push(ne.ekle);
      if (ne && ne.sil) silinecekler.push(ne.sil);
    }
    if (!adaylar.length && !silinecekler.length) return [];
    const degisen = await disaridanAl(adaylar, silinecekler);
    if (degisen.length) tazele();
    return degisen;
  }

  return {
    yazildi(anahtarlar) {
      return sirayaKoy(() => (anahtarlar ? yazilanlariGonder(anahtarlar) : tumDefteriGetir()));
    },
    tumDefteriGetir: () => sirayaKoy(tumDefteriGetir),
    ekiptenGeldi: (kimlikler) => sirayaKoy(() => ekiptenGelenler(kimlikler)),
    // Waits for what was handed over so far.
    bekle: () => sira,
    durdur() { bitti = true; },
  };
}

// Which way a lead goes between the rep's book and the rep's own documents in the team's copy: by the change time,
// the newer side wins; what is equal goes nowhere, so that nothing written one way comes back the other. No DOM, no
// storage.

import { dosyadanAday } from './defter_modeli.js';
import { belgeCoz, belgeKimligi, ortakBelge, ortakDegisti } from './ekip_modeli.js';

function zamanSayisi(z) { const t = Date.parse(z); return isNaN(t) ? 0 : t; }

// Whether the team would see anything new in `yeni` over `eski`: the book moves a lead's change time on every edit,
// a note's too, and a time alone is no news (a note-only edit writes nothing).
export function paylasilanDegisti(eski, yeni) {
  if (!eski || eski._deleted) return true;
  return ortakDegisti(eski, { ...yeni, degisim: typeof eski.degisim === 'string' ? eski.degisim : '' });
}

// The book's lead `k` as it goes to the team over the document `eski` it had there: an undo puts a lead back with
// the change time it had, older than what the team was told since, and it goes out as a change made `simdi`, or the
// rep's other computers would keep what was undone.
export function gidecekKayit(eski, k, simdi) {
  if (eski && !eski._deleted && zamanSayisi(eski.degisim) > zamanSayisi(k.degisim)) return { ...k, degisim: simdi };
  return k;
}

// The documents to write to bring the whole book in: `adaylar` is [key, lead] of the book, `varolan` a Map from id
// to the live document of mine, `silinen` a Map from id to the deletion of mine; `anahtarli(anahtar, k)` gives what
// ortakBelge reads the key from. A lead whose document says the same is left; one whose document, live or deleted, is
// newer is left too (that is the team's word to the book); a change time alone is no difference. Each result is the document, with the rev it replaces.
export function ekibeYazilacaklar(adaylar, varolan, silinen, temsilci, anahtarli, anahtarBul) {
  const yazilacak = [];
  for (const [anahtar, k] of adaylar) {
    const yeni = ortakBelge(anahtarli(anahtar, k), temsilci, anahtarBul);
    const eski = varolan.get(yeni._id);
    if (eski) {
      if (!paylasilanDegisti(eski, yeni) || zamanSayisi(eski.degisim) > zamanSayisi(yeni.degisim)) continue;
      yazilacak.push({ ...yeni, _rev: eski._rev });
      continue;
    }
    const silme = silinen.get(yeni._id);
    if (silme && zamanSayisi(silme.degisim) >= zamanSayisi(yeni.degisim)) continue;
    yazilacak.push(yeni);
  }
  return yazilacak;
}

// What a document of mine from the team's copy does to the book, given the book's lead under its key (`kayit`,
// undefined when none) and whether the book holds an unreadable record there (`bozuk`):
//   { ekle: [key, lead as an import reads it] }  comes in, or is merged as an import merges it
//   { sil: [key, time] }                          the lead goes
//   null                                          nothing (not mine, not newer, or not readable)
// `belge` is the live document; a deletion is `silme` (with `_deleted`), its id checked against its rep and key.
export function defteregelecek(d, temsilci, kayit, bozuk) {
  if (!d || typeof d !== 'object') return null;
  if (d._deleted) {
    const anahtar = d.anahtar;
    if (d.temsilci !== temsilci || typeof anahtar !== 'string' || d._id !== belgeKimligi(temsilci, anahtar)) return null;
    if (!kayit || typeof d.degisim !== 'string' || !(zamanSayisi(d.degisim) > zamanSayisi(kayit.degisim))) return null;
    return { sil: [anahtar, d.degisim] };
  }
  const b = belgeCoz(d);
  if (!b || b.temsilci !== temsilci) return null;
  if (kayit ? !(zamanSayisi(b.degisim) > zamanSayisi(kayit.degisim)) : bozuk) return null;
  const a = dosyadanAday({
    firma_adi: b.firma_adi, telefon: b.telefon, link: b.link, sektor: b.sektor, il_ilce: b.il_ilce,
    durum: b.durum, degisim: b.degisim, gorusmeler: b.gorusmeler,
  });
  return a ? { ekle: [b.anahtar, a] } : null;
}

// The team's documents by lead, as the views that show colleagues' marks read them: kept up to date from the ids
// that changed, so that a change redraws only its leads' rows, and what those views show of a lead. No DOM.

import { anahtaraGore, belgeCoz, defterimdeOlmayanlar, ekipIsaretleri, ekipteKimseAramadi } from './ekip_modeli.js';

const ILK_DURUM = 'Potansiyel';

// The lead key of a team document's id "<rep>/<lead key>" (a rep's name holds no "/"; the key may).
export function kimliginAnahtari(id) {
  const i = id.indexOf('/');
  return i < 0 ? '' : id.slice(i + 1);
}

// The index: lead key -> (id -> document), the documents the model can read only (belgeCoz), so that a count is
// what the lists show. `yenile(belgeler)` starts it again from every document; `guncelle(kimlikler, belgeAl)` takes
// the current version of each changed id (`belgeAl(id)`, undefined when it is gone) and returns the keys whose
// documents changed.
export function ekipDizini() {
  let anahtarlar = new Map();
  function koy(id, d) {
    const a = kimliginAnahtari(id);
    if (!a) return '';
    let m = anahtarlar.get(a);
    if (d && belgeCoz(d)) {
      if (!m) anahtarlar.set(a, m = new Map());
      m.set(id, d);
    } else if (m) {
      m.delete(id);
      if (!m.size) anahtarlar.delete(a);
    }
    return a;
  }
  return {
    yenile(belgeler) {
      anahtarlar = new Map();
      for (const d of belgeler) if (d && typeof d._id === 'string') koy(d._id, d);
    },
    guncelle(kimlikler, belgeAl) {
      const degisen = new Set();
      for (const id of kimlikler) {
        const a = koy(id, belgeAl(id));
        if (a) degisen.add(a);
      }
      return degisen;
    },
    // The documents of one lead, none when the team never saw it.
    belgeler(anahtar) { const m = anahtarlar.get(anahtar); return m ? [...m.values()] : []; },
    anahtarlar() { return anahtarlar.keys(); },
    boyut() { return anahtarlar.size; },
  };
}

// What colleagues did with one lead, the texts as the rows show them, most recent first; my own documents are no
// colleague's mark.
export function isaretMetinleri(belgeler, benimAdim, simdi) {
  const m = ekipIsaretleri(belgeler, benimAdim, simdi);
  const liste = m.values().next().value || [];
  return liste.map((i) => i.metin);
}

// "Ekipte kimse aramadı" for a lead of my book: neither my book (`kayit`, whose call or status may not have
// reached the team yet) nor any document of the team says it was called or moved on from Potansiyel.
export function kimseAramadi(kayit, belgeler) {
  if (kayit && ((Array.isArray(kayit.gorusmeler) && kayit.gorusmeler.length) || (kayit.durum && kayit.durum !== ILK_DURUM))) {
    return false;
  }
  return ekipteKimseAramadi(anahtaraGore(belgeler).values().next().value);
}

// How many of the team's leads my book (`defterimde(anahtar)`) does not hold, counted without reading them.
export function olmayanSayisi(dizin, defterimde) {
  let n = 0;
  for (const a of dizin.anahtarlar()) if (!defterimde(a)) n++;
  return n;
}

function zamanSayisi(z) { const t = Date.parse(z); return isNaN(t) ? 0 : t; }

// The first `enCok` of the team's leads not in my book, in defterimdeOlmayanlar's order (newest change first), and
// how many there are: the leads are ordered by their documents' change times alone, and only those shown are read
// whole, their marks worded (for 45,000 leads that is most of the time).
export function olmayanlar(dizin, defterimde, simdi, enCok = Infinity) {
  const sira = [];
  for (const a of dizin.anahtarlar()) {
    if (defterimde(a)) continue;
    let z = 0;
    for (const b of dizin.belgeler(a)) z = Math.max(z, zamanSayisi(b.degisim));
    sira.push([z, a]);
  }
  sira.sort((x, y) => y[0] - x[0] || (x[1] < y[1] ? -1 : 1));
  const belgeler = [];
  for (const [, a] of sira.slice(0, enCok)) belgeler.push(...dizin.belgeler(a));
  return { toplam: sira.length, liste: defterimdeOlmayanlar(belgeler, { has: () => false }, simdi) };
}

// A team's lead as "Deftere ekle" puts it into my book: the record a search would have made of the business (the
// finder's "-" for what it never reads, a new lead's first status) and the search it came from. The colleague's
// status and calls stay theirs; notes never were in the shared document.
export function eklenecekKayit(olmayan) {
  const kayit = { puan: '-', mail: '-', durum: ILK_DURUM };
  kayit.firma_adi = olmayan.aday.firma_adi || '';
  for (const al of ['telefon', 'link']) kayit[al] = olmayan.aday[al] || '-';
  return { kayit, arama: { sektor: olmayan.arama.sektor || '', il_ilce: olmayan.arama.il_ilce || '' } };
}

// What makes the rep's choice in a conflict stick in every book, written once the others have ended (the sync's
// sec): each computer's book takes the newer of itself and the team's document, and the version kept may be the
// older one, which the other computer's book would then never take. So the version kept (`surum`, an entry of
// catisma's list) is written again as of the choice, `zaman`, on its own leaf, which is the winner being the only
// one alive; a deletion kept is a deletion of now on every leaf left (`yapraklar`, the document's leaves as
// PouchDB's open_revs gives them, all deleted by then), so that whichever of them the database calls its winner
// says whose lead went, and when.
export function secimDamgalari(id, surum, yapraklar, zaman) {
  if (!surum.silindi) return [{ ...surum.belge, _id: id, _rev: surum.rev, degisim: zaman }];
  const silme = { _id: id, _deleted: true, cozuldu: true, temsilci: surum.temsilci, anahtar: kimliginAnahtari(id),
    degisim: zaman };
  return (yapraklar || []).filter((y) => y && y.ok && typeof y.ok._rev === 'string')
    .map((y) => ({ ...silme, _rev: y.ok._rev }));
}

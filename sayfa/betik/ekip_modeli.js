// The team's book in memory: what a lead shares with the team, the colleagues' marks, the team's leads not in my
// book, and the versions of a lead edited on two computers. No DOM, no storage.
//
// One document per lead per rep, its id "<rep>/<lead key>": two reps who find the same business never write the same
// document, so a conflict only ever means one rep on two computers. The team's validation takes exactly these fields;
// notes, call notes and follow-ups stay in the rep's own book.

export const PAYLASILAN_ALANLAR = ['firma_adi', 'telefon', 'link', 'sektor', 'il_ilce', 'durum', 'degisim'];
const ILK_DURUM = 'Potansiyel';

export function belgeKimligi(temsilci, anahtar) { return temsilci + '/' + anahtar; }

function metin(d) { return typeof d === 'string' ? d : d === undefined || d === null ? '' : String(d); }

// The shared document of a lead of my book; `anahtarBul` is the book's key of a lead.
export function ortakBelge(kayit, temsilci, anahtarBul) {
  const anahtar = anahtarBul(kayit);
  const belge = { _id: belgeKimligi(temsilci, anahtar), temsilci, anahtar };
  for (const al of PAYLASILAN_ALANLAR) belge[al] = metin(kayit[al]);
  belge.gorusmeler = (Array.isArray(kayit.gorusmeler) ? kayit.gorusmeler : [])
    .filter((g) => g && typeof g.zaman === 'string' && typeof g.sonuc === 'string')
    .map((g) => ({ zaman: g.zaman, sonuc: g.sonuc }));
  return belge;
}

// A lead taken out of my book: a deletion that still says whose, which lead and when, so that the other computer
// can show it against an edit made there.
export function silmeBelgesi(temsilci, anahtar, zaman) {
  return { _id: belgeKimligi(temsilci, anahtar), _deleted: true, temsilci, anahtar, degisim: zaman };
}

// Whether writing `yeni` over `eski` would change what the team sees (a note edited in my book changes nothing).
export function ortakDegisti(eski, yeni) {
  if (!eski || eski._deleted) return true;
  for (const al of PAYLASILAN_ALANLAR) if (metin(eski[al]) !== yeni[al]) return true;
  const a = Array.isArray(eski.gorusmeler) ? eski.gorusmeler : [];
  return a.length !== yeni.gorusmeler.length ||
    a.some((g, i) => !g || g.zaman !== yeni.gorusmeler[i].zaman || g.sonuc !== yeni.gorusmeler[i].sonuc);
}

// A document from the team's database as the page may use it, or null: only a document whose id is its rep's and
// its key, with the shared fields as text. The server validates what reps write; this keeps the page from trusting
// anything else that the database may hold (an admin's document, an older shape).
export function belgeCoz(d) {
  if (!d || typeof d !== 'object' || d._deleted || typeof d._id !== 'string') return null;
  if (typeof d.temsilci !== 'string' || !d.temsilci || typeof d.anahtar !== 'string' || !d.anahtar) return null;
  if (d._id !== belgeKimligi(d.temsilci, d.anahtar)) return null;
  if (!PAYLASILAN_ALANLAR.every((al) => typeof d[al] === 'string')) return null;
  if (!Array.isArray(d.gorusmeler)) return null;
  const gorusmeler = d.gorusmeler.filter((g) => g && typeof g.zaman === 'string' && typeof g.sonuc === 'string' &&
    !isNaN(Date.parse(g.zaman)));
  const c = { _id: d._id, temsilci: d.temsilci, anahtar: d.anahtar, gorusmeler };
  for (const al of PAYLASILAN_ALANLAR) c[al] = d[al];
  return c;
}

function ikiHane(n) { return (n < 10 ? '0' : '') + n; }
function gunu(t) { return t.getFullYear() + '-' + ikiHane(t.getMonth() + 1) + '-' + ikiHane(t.getDate()); }

// The day as the book says it, in the rep's own time: "bugün", "dün", else "12.12.2026".
export function gunMetni(zaman, simdi) {
  const t = new Date(zaman);
  if (isNaN(t.getTime())) return '';
  const dun = new Date(simdi.getFullYear(), simdi.getMonth(), simdi.getDate() - 1);
  const g = gunu(t);
  if (g === gunu(simdi)) return 'bugün';
  if (g === gunu(dun)) return 'dün';
  return ikiHane(t.getDate()) + '.' + ikiHane(t.getMonth() + 1) + '.' + t.getFullYear();
}

function sonGorusmesi(b) {
  let son = null;
  for (const g of b.gorusmeler) if (!son || Date.parse(g.zaman) > Date.parse(son.zaman)) son = g;
  return son;
}

// What a colleague did with a lead: "Arandı — ayse, dün · Ulaşılamadı" (the status, the colleague, the day of their
// last call and its outcome) or "Müşteri — mehmet, 12.12.2026" (no call: the day of the last change).
export function isaret(b, simdi) {
  const son = sonGorusmesi(b);
  const zaman = son ? son.zaman : b.degisim;
  const gun = gunMetni(zaman, simdi);
  return {
    temsilci: b.temsilci,
    durum: b.durum,
    zaman,
    sonuc: son ? son.sonuc : '',
    metin: (b.durum || ILK_DURUM) + ' — ' + b.temsilci + (gun ? ', ' + gun : '') + (son ? ' · ' + son.sonuc : ''),
  };
}

function zamanSayisi(z) { const t = Date.parse(z); return isNaN(t) ? 0 : t; }

// The team's documents by lead key, the readable ones only.
export function anahtaraGore(belgeler) {
  const m = new Map();
  for (const d of belgeler) {
    const b = belgeCoz(d);
    if (!b) continue;
    if (!m.has(b.anahtar)) m.set(b.anahtar, []);
    m.get(b.anahtar).push(b);
  }
  return m;
}

// The colleagues' marks on each lead key (my own documents are my book's, never a colleague's mark), the most
// recent first.
export function ekipIsaretleri(belgeler, benimAdim, simdi) {
  const sonuc = new Map();
  for (const [anahtar, liste] of anahtaraGore(belgeler)) {
    const isaretler = liste.filter((b) => b.temsilci !== benimAdim).map((b) => isaret(b, simdi))
      .sort((x, y) => zamanSayisi(y.zaman) - zamanSayisi(x.zaman) || (x.temsilci < y.temsilci ? -1 : 1));
    if (isaretler.length) sonuc.set(anahtar, isaretler);
  }
  return sonuc;
}

// "Ekipte kimse aramadı": nobody of the team, me included, logged a call on this lead or moved it on from
// Potansiyel. `liste` is the lead's documents (anahtaraGore's value), none when the team never saw it.
export function ekipteKimseAramadi(liste) {
  return !(liste || []).some((b) => b.gorusmeler.length > 0 || (b.durum && b.durum !== ILK_DURUM));
}

// The team's leads that are not in my book (`defterimdekiler`, a Set of lead keys), newest change first: the lead
// as the most recent document describes it, and the marks of everyone who has it (mine too: a lead of mine that
// this browser's book does not hold, as on a new computer, is mine to take back).
export function defterimdeOlmayanlar(belgeler, defterimdekiler, simdi) {
  const sonuc = [];
  for (const [anahtar, liste] of anahtaraGore(belgeler)) {
    if (defterimdekiler.has(anahtar)) continue;
    const en_yeni = liste.reduce((a, b) => (zamanSayisi(b.degisim) > zamanSayisi(a.degisim) ? b : a));
    sonuc.push({
      anahtar,
      aday: { firma_adi: en_yeni.firma_adi, telefon: en_yeni.telefon, link: en_yeni.link },
      arama: { sektor: en_yeni.sektor, il_ilce: en_yeni.il_ilce },
      degisim: en_yeni.degisim,
      isaretler: liste.map((b) => isaret(b, simdi)).sort((x, y) => zamanSayisi(y.zaman) - zamanSayisi(x.zaman)),
    });
  }
  return sonuc.sort((x, y) => zamanSayisi(y.degisim) - zamanSayisi(x.degisim) || (x.anahtar < y.anahtar ? -1 : 1));
}

// The versions of one document edited apart, from its leaves as PouchDB gives them (`get(id, { open_revs: 'all' })`:
// `{ ok: doc }` for each leaf). Every edit and every deletion the rep made counts; a deletion written when the rep
// chose between versions (`cozuldu`) is done with and does not. Null when there is nothing to choose: one version,
// or all deleted. Which leaf the database calls its winner plays no part: the versions are listed newest first.
export function catisma(yapraklar) {
  const surumler = [];
  for (const y of yapraklar || []) {
    const d = y && y.ok;
    if (!d || typeof d._rev !== 'string') continue;
    if (d._deleted) {
      if (d.cozuldu === true) continue;
      surumler.push({ rev: d._rev, silindi: true, temsilci: metin(d.temsilci), degisim: metin(d.degisim), belge: null });
    } else {
      const b = belgeCoz(d);
      if (!b) continue;
      surumler.push({ rev: d._rev, silindi: false, temsilci: b.temsilci, degisim: b.degisim, belge: b });
    }
  }
  const canli = surumler.filter((s) => !s.silindi).length;
  if (surumler.length < 2 || canli === 0) return null;
  surumler.sort((x, y) => zamanSayisi(y.degisim) - zamanSayisi(x.degisim) || (x.rev < y.rev ? -1 : 1));
  return surumler;
}

// What to write to keep the version `secilen` (a rev of `catisma`'s list) and let go of the others: the others'
// leaves each end in a deletion marked as chosen; choosing a deletion deletes the live versions the same way and
// leaves the lead deleted. The result goes to bulkDocs as it is.
export function cozumYazilari(id, surumler, secilen) {
  if (!surumler.some((s) => s.rev === secilen)) throw new Error('Seçilen sürüm yok: ' + secilen);
  return surumler.filter((s) => s.rev !== secilen).map((s) => ({ _id: id, _rev: s.rev, _deleted: true, cozuldu: true }));
}

// A conflict as the rep reads it: "18.12.2026 21:13 · ayse · Arandı, 2 görüşme" or "... · silindi".
export function surumMetni(s) {
  const t = new Date(s.degisim);
  const ne = isNaN(t.getTime()) ? 'zamanı bilinmiyor' : ikiHane(t.getDate()) + '.' + ikiHane(t.getMonth() + 1) + '.' +
    t.getFullYear() + ' ' + ikiHane(t.getHours()) + ':' + ikiHane(t.getMinutes());
  const icerik = s.silindi ? 'silindi' : (s.belge.durum || ILK_DURUM) + ', ' + s.belge.gorusmeler.length + ' görüşme';
  return ne + ' · ' + s.temsilci + ' · ' + icerik;
}

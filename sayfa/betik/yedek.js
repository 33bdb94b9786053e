// The book's safety: when to remind the rep of a backup, and how big the book is; no DOM.

var HATIRLATMA_GUNU = 7;
var GUN_MS = 24 * 60 * 60 * 1000;

// Whether the quiet reminder shows: something changed since the last
// backup and that backup is a week old. With no backup at all the week
// counts from the first lead added, so a new book does not nag on its
// first day. `adaylar` are the leads (eklenme, degisim as ISO times),
// `sonYedek` an ISO time or '', `simdi` a Date.
export function yedekGerekli(adaylar, sonYedek, simdi) {
  var degisen = false, ilk = '';
  adaylar.forEach(function (k) {
    if (!sonYedek || k.degisim > sonYedek) degisen = true;
    if (k.eklenme && (!ilk || k.eklenme < ilk)) ilk = k.eklenme;
  });
  if (!degisen) return false;
  var baslangic = Date.parse(sonYedek || ilk);
  return !isNaN(baslangic) && simdi.getTime() - baslangic >= HATIRLATMA_GUNU * GUN_MS;
}

// "1.234 aday, 56 KB": the size of the leads as a backup holds them.
export function boyutMetni(adet, bayt) {
  var kb = bayt > 0 ? Math.max(1, Math.round(bayt / 1024)) : 0;
  return adet.toLocaleString('tr-TR') + ' aday, ' + kb.toLocaleString('tr-TR') + ' KB';
}

// The team's book in memory: the shared document, the colleagues' marks, the team's leads not in my book, conflicts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ortakBelge, silmeBelgesi, ortakDegisti, belgeCoz, gunMetni, ekipIsaretleri, ekipteKimseAramadi, anahtaraGore,
  defterimdeOlmayanlar, catisma, cozumYazilari, surumMetni,
} from '../betik/ekip_modeli.js';

// The book's own key is imported by the page; any function of the lead will do here.
const anahtarBul = (k) => 'yer:' + k.link;
const SIMDI = new Date(2026, 11, 19, 10, 30);  // 19.12.2026 10:30 local
const yerel = (g, a, s = 12, d = 0) => new Date(2026, a - 1, g, s, d).toISOString();

const kayit = {
  firma_adi: 'Saç Tasarım', puan: '4,6', telefon: '+90 532 123 45 67', mail: 'x@y.tr', durum: 'Arandı',
  link: '/maps/place/Sac', sektor: 'kuaför', il_ilce: 'Kadıköy', not: 'Pazartesi tekrar ara', eklenme: yerel(1, 12),
  degisim: yerel(18, 12), takip_tarihi: '2026-12-22', takip_saati: '10:00', takip_notu: 'teklif götür',
  gorusmeler: [{ zaman: yerel(18, 12, 14, 30), sonuc: 'Ulaşılamadı', not: 'kapalıydı' }],
};

function belge(temsilci, link, alanlar = {}) {
  return ortakBelge({ ...kayit, link, ...alanlar }, temsilci, anahtarBul);
}

test('the shared document holds the lead, its status and its calls, never the notes or the follow-up', () => {
  const b = ortakBelge(kayit, 'ayse', anahtarBul);
  assert.deepEqual(b, {
    _id: 'ayse/yer:/maps/place/Sac', temsilci: 'ayse', anahtar: 'yer:/maps/place/Sac', firma_adi: 'Saç Tasarım',
    telefon: '+90 532 123 45 67', link: '/maps/place/Sac', sektor: 'kuaför', il_ilce: 'Kadıköy', durum: 'Arandı',
    degisim: yerel(18, 12), gorusmeler: [{ zaman: yerel(18, 12, 14, 30), sonuc: 'Ulaşılamadı' }],
  });
  // What the book may lack comes out as text, which the team's validation requires.
  const eksik = ortakBelge({ link: 'L', firma_adi: null }, 'ayse', anahtarBul);
  assert.equal(eksik.firma_adi, '');
  assert.equal(eksik.sektor, '');
  assert.deepEqual(eksik.gorusmeler, []);
  assert.equal(belgeCoz(eksik)._id, 'ayse/yer:L');
  assert.deepEqual(belgeCoz(b), b);
});

test('only a change the team sees is written', () => {
  const eski = ortakBelge(kayit, 'ayse', anahtarBul);
  const durumlar = [
    ['the note alone', { not: 'başka not' }, false],
    ['the follow-up alone', { takip_tarihi: '2027-01-04' }, false],
    ['the status', { durum: 'Müşteri' }, true],
    ['a call added', { gorusmeler: [...kayit.gorusmeler, { zaman: yerel(19, 12), sonuc: 'Görüşüldü', not: '' }] }, true],
    ['a call note edited', { gorusmeler: [{ ...kayit.gorusmeler[0], not: 'başka' }] }, false],
    ['a call outcome edited', { gorusmeler: [{ ...kayit.gorusmeler[0], sonuc: 'Meşgul' }] }, true],
  ];
  for (const [ne, degisiklik, beklenen] of durumlar) {
    assert.equal(ortakDegisti(eski, ortakBelge({ ...kayit, ...degisiklik }, 'ayse', anahtarBul)), beklenen, ne);
  }
  assert.equal(ortakDegisti(null, eski), true);
  assert.equal(ortakDegisti({ ...eski, _deleted: true }, eski), true);
});

test('a document that is not a rep\'s shared lead is not read', () => {
  const iyi = belge('ayse', 'L');
  const durumlar = [
    ['id of another rep', { _id: 'mehmet/yer:L' }],
    ['id not of its key', { _id: 'ayse/yer:M' }],
    ['no rep', { temsilci: undefined }],
    ['a field not text', { durum: 3 }],
    ['calls not a list', { gorusmeler: {} }],
    ['deleted', { _deleted: true }],
    ['a design document', { _id: '_design/dorvek', temsilci: undefined }],
  ];
  for (const [ne, bozuk] of durumlar) assert.equal(belgeCoz({ ...iyi, ...bozuk }), null, ne);
  // A call without a real time is left out, the lead kept.
  assert.deepEqual(belgeCoz({ ...iyi, gorusmeler: [{ zaman: 'dün', sonuc: 'Meşgul' }] }).gorusmeler, []);
});

test('a day reads as the book writes it, in local time', () => {
  const durumlar = [
    [new Date(2026, 11, 19, 0, 5), 'bugün'],
    [new Date(2026, 11, 18, 23, 59), 'dün'],
    [new Date(2026, 11, 18, 0, 0), 'dün'],
    [new Date(2026, 11, 17, 23, 59), '17.12.2026'],
    [new Date(2025, 11, 19, 10, 0), '19.12.2025'],
  ];
  for (const [t, beklenen] of durumlar) assert.equal(gunMetni(t.toISOString(), SIMDI), beklenen, t.toString());
  // Yesterday across a month's and a year's turn.
  assert.equal(gunMetni(new Date(2026, 11, 31, 20).toISOString(), new Date(2027, 0, 1, 9)), 'dün');
  assert.equal(gunMetni('olmayan', SIMDI), '');
});

test('colleagues\' marks: status, name, the last call\'s day and outcome, newest first, never my own', () => {
  const belgeler = [
    belge('ayse', 'A', { gorusmeler: [
      { zaman: yerel(18, 12, 9), sonuc: 'Ulaşılamadı' }, { zaman: yerel(16, 12, 9), sonuc: 'Görüşüldü' }] }),
    belge('mehmet', 'A', { durum: 'Müşteri', degisim: yerel(12, 12), gorusmeler: [] }),
    belge('ben', 'A', { durum: 'Olumsuz' }),
    belge('ben', 'B'),
    { _id: 'zeynep/yer:A', temsilci: 'zeynep', anahtar: 'yer:B' },  // unreadable: skipped
  ];
  const isaretler = ekipIsaretleri(belgeler, 'ben', SIMDI);
  assert.deepEqual([...isaretler.keys()], ['yer:A']);
  assert.deepEqual(isaretler.get('yer:A').map((i) => i.metin),
    ['Arandı — ayse, dün · Ulaşılamadı', 'Müşteri — mehmet, 12.12.2026']);
  assert.equal(isaretler.get('yer:A')[0].sonuc, 'Ulaşılamadı');
});

test('"Ekipte kimse aramadı": no call and no status beyond Potansiyel from anyone', () => {
  const dizin = anahtaraGore([
    belge('ayse', 'ARANMIS', { durum: 'Potansiyel' }),
    belge('ayse', 'DURUMLU', { durum: 'Olumsuz', gorusmeler: [] }),
    belge('ayse', 'BOS', { durum: 'Potansiyel', gorusmeler: [] }),
    belge('mehmet', 'BOS', { durum: 'Potansiyel', gorusmeler: [] }),
  ]);
  const durumlar = [['ARANMIS', false], ['DURUMLU', false], ['BOS', true], ['BILINMEYEN', true]];
  for (const [link, beklenen] of durumlar) assert.equal(ekipteKimseAramadi(dizin.get('yer:' + link)), beklenen, link);
});

test('the team\'s leads not in my book: the newest document\'s lead, everyone\'s marks, newest first', () => {
  const belgeler = [
    belge('ayse', 'A', { firma_adi: 'Eski Ad', degisim: yerel(10, 12) }),
    belge('mehmet', 'A', { firma_adi: 'Yeni Ad', il_ilce: 'Moda', degisim: yerel(15, 12), gorusmeler: [] }),
    belge('ben', 'B', { degisim: yerel(17, 12), gorusmeler: [] }),  // mine, not in this browser's book
    belge('ayse', 'DEFTERDE', { degisim: yerel(18, 12) }),
  ];
  const liste = defterimdeOlmayanlar(belgeler, new Set(['yer:DEFTERDE']), SIMDI);
  assert.deepEqual(liste.map((l) => l.anahtar), ['yer:B', 'yer:A']);
  assert.deepEqual(liste[1].aday, { firma_adi: 'Yeni Ad', telefon: '+90 532 123 45 67', link: 'A' });
  assert.deepEqual(liste[1].arama, { sektor: 'kuaför', il_ilce: 'Moda' });
  // ayse's call of yesterday is newer than mehmet's change of the 15th.
  assert.deepEqual(liste[1].isaretler.map((i) => i.metin),
    ['Arandı — ayse, dün · Ulaşılamadı', 'Arandı — mehmet, 15.12.2026']);
});

const surumu = (rev, alanlar) => ({ ok: { ...belge('ayse', 'A'), _rev: rev, ...alanlar } });
const silinmis = (rev, alanlar) => ({ ok: { _id: 'ayse/yer:A', _rev: rev, _deleted: true, ...alanlar } });

test('conflicts: every version kept and listed newest first, deletions too, whichever the database calls winner', () => {
  const iki = catisma([
    surumu('3-a', { durum: 'Müşteri', degisim: yerel(18, 12, 9) }),
    surumu('3-b', { durum: 'Olumsuz', degisim: yerel(18, 12, 11), gorusmeler: [] }),
  ]);
  assert.deepEqual(iki.map((s) => s.rev), ['3-b', '3-a']);
  assert.deepEqual(iki.map(surumMetni), ['18.12.2026 11:00 · ayse · Olumsuz, 0 görüşme',
    '18.12.2026 09:00 · ayse · Müşteri, 1 görüşme']);
  // The same leaves in the other order (another database's winner) give the same list.
  assert.deepEqual(catisma([
    surumu('3-b', { durum: 'Olumsuz', degisim: yerel(18, 12, 11), gorusmeler: [] }),
    surumu('3-a', { durum: 'Müşteri', degisim: yerel(18, 12, 9) }),
  ]), iki);

  const silmeyeKarsi = catisma([
    surumu('4-a', { degisim: yerel(18, 12, 9) }),
    silinmis('4-b', silmeBelgesi('ayse', 'yer:A', yerel(18, 12, 10))),
  ]);
  assert.deepEqual(silmeyeKarsi.map(surumMetni), ['18.12.2026 10:00 · ayse · silindi',
    '18.12.2026 09:00 · ayse · Arandı, 1 görüşme']);

  const yok = [
    ['one version', [surumu('2-a', {})]],
    ['all deleted', [silinmis('3-a', {}), silinmis('3-b', {})]],
    ['the other a choice already made', [surumu('3-a', {}), silinmis('4-b', { cozuldu: true })]],
    ['a leaf not found', [surumu('3-a', {}), { missing: '3-b' }]],
    ['none', undefined],
  ];
  for (const [ne, yapraklar] of yok) assert.equal(catisma(yapraklar), null, ne);
});

test('choosing a version ends every other leaf in a deletion marked as chosen, and the conflict is gone', () => {
  const surumler = catisma([surumu('3-a', {}), surumu('3-b', {}), silinmis('3-c', { degisim: yerel(1, 12) })]);
  const yazilar = cozumYazilari('ayse/yer:A', surumler, '3-b');
  assert.deepEqual(yazilar.map((y) => y._rev).sort(), ['3-a', '3-c']);
  for (const y of yazilar) assert.deepEqual({ ...y, _rev: '' }, { _id: 'ayse/yer:A', _rev: '', _deleted: true, cozuldu: true });
  // The leaves after the writes: the chosen one and the marked deletions.
  const sonra = [surumu('3-b', {}), ...yazilar.map((y) => ({ ok: { ...y, _rev: '4-' + y._rev } }))];
  assert.equal(catisma(sonra), null);
  // Choosing the deletion leaves the lead deleted.
  const silme = cozumYazilari('ayse/yer:A', surumler, '3-c');
  assert.deepEqual(silme.map((y) => y._rev).sort(), ['3-a', '3-b']);
  assert.throws(() => cozumYazilari('ayse/yer:A', surumler, '9-z'), /Seçilen sürüm yok/);
});

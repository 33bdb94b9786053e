// Which way a lead goes between the rep's book and the rep's own documents in the team's copy.
import './yukle.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { defteregelecek, ekibeYazilacaklar, gidecekKayit, paylasilanDegisti } from '../betik/ekip_eslesme.js';
import { anahtarBul, birlestir } from '../betik/defter_modeli.js';
import { ortakBelge, silmeBelgesi } from '../betik/ekip_modeli.js';

const YER = 'https://www.google.com/maps/place/Kuaf%C3%B6r+Ali/@40.99,29.02,17z';
const ANAHTAR = 'yer:/maps/place/Kuaför Ali/@40.99,29.02,17z';
const ONCE = '2026-12-18T09:00:00.000Z', SIMDI = '2026-12-18T10:00:00.000Z', SONRA = '2026-12-18T11:00:00.000Z';

// A lead of the book as stored: a note, a call with its note and a follow-up.
function kayit(degisiklik) {
  return Object.assign({
    sema: 3, firma_adi: 'Kuaför Ali', puan: '4,5', telefon: '0532 123 45 67', mail: '-', durum: 'Arandı', link: YER,
    sektor: 'kuaför', il_ilce: 'Kadıköy', not: 'gizli not', eklenme: ONCE, degisim: SIMDI, takip_tarihi: '2026-12-30',
    takip_saati: '', takip_notu: 'tekrar ara', takip_degisim: SIMDI, takip_eski_tarihi: '', takip_eski_saati: '',
    takip_sirasi: 0, gorusmeler: [{ zaman: ONCE, sonuc: 'Ulaşılamadı', not: 'kapalıydı' }],
  }, degisiklik);
}
const belge = (temsilci, degisiklik) => ({ ...ortakBelge(kayit(degisiklik), temsilci, anahtarBul), _rev: '1-a' });

test('a document of mine comes into the book only when it is newer, or its lead is not there', () => {
  const silme = (t, z) => ({ ...silmeBelgesi(t, ANAHTAR, z), _rev: '2-b' });
  const durumlar = [
    // [what, document, book's lead, unreadable record there, expected]
    ['newer: merged', belge('ayse', { degisim: SONRA, durum: 'Müşteri' }), kayit(), false, 'ekle'],
    ['not in the book: comes in', belge('ayse', {}), undefined, false, 'ekle'],
    ['the same time: my own write coming back', belge('ayse', {}), kayit(), false, null],
    ['older', belge('ayse', { degisim: ONCE, durum: 'Olumsuz' }), kayit(), false, null],
    ['a colleague\'s', belge('mehmet', { degisim: SONRA }), kayit(), false, null],
    ['an unreadable record is left as it is', belge('ayse', {}), undefined, true, null],
    ['not a lead\'s document', { _id: 'ayse/x', temsilci: 'ayse', anahtar: 'x' }, undefined, false, null],
    ['a deletion newer than the lead', silme('ayse', SONRA), kayit(), false, 'sil'],
    ['a deletion as old as the lead', silme('ayse', SIMDI), kayit(), false, null],
    ['a deletion of a lead not in the book', silme('ayse', SONRA), undefined, false, null],
    ['a deletion in another rep\'s name', silme('mehmet', SONRA), kayit(), false, null],
    ['a deletion whose id is not its lead\'s', { ...silme('ayse', SONRA), _id: 'ayse/baska' }, kayit(), false, null],
  ];
  for (const [ne, d, k, bozuk, beklenen] of durumlar) {
    const sonuc = defteregelecek(d, 'ayse', k, bozuk);
    assert.equal(sonuc ? Object.keys(sonuc)[0] : null, beklenen, ne);
  }
  assert.deepEqual(defteregelecek(silme('ayse', SONRA), 'ayse', kayit(), false), { sil: [ANAHTAR, SONRA] });
});

test('what comes in is merged as an import: the shared fields, calls a union, notes and the follow-up kept', () => {
  const gelen = belge('ayse', {
    degisim: SONRA, durum: 'Müşteri', gorusmeler: [{ zaman: SONRA, sonuc: 'Görüşüldü', not: '' }],
  });
  const { ekle } = defteregelecek(gelen, 'ayse', kayit(), false);
  assert.equal(ekle[0], ANAHTAR);
  const karar = birlestir(kayit(), ekle[1], SONRA);
  assert.equal(karar.islem, 'guncelle');
  const y = karar.aday;
  assert.deepEqual([y.durum, y.degisim, y.not, y.takip_tarihi, y.takip_notu, y.puan],
    ['Müşteri', SONRA, 'gizli not', '2026-12-30', 'tekrar ara', '4,5'], 'the change time is the one that came');
  assert.deepEqual(y.gorusmeler, [{ zaman: ONCE, sonuc: 'Ulaşılamadı', not: 'kapalıydı' },
    { zaman: SONRA, sonuc: 'Görüşüldü', not: '' }]);
  // A lead new to this book: its own time, no note.
  const yeni = birlestir(undefined, defteregelecek(gelen, 'ayse', undefined, false).ekle[1], SONRA).aday;
  assert.deepEqual([yeni.durum, yeni.degisim, yeni.not], ['Müşteri', SONRA, '']);
});

test('bringing the book in writes only what differs and never over a newer document of mine', () => {
  const anahtarli = (a, k) => k;  // the book's key is anahtarBul's here
  const id = 'ayse/' + ANAHTAR;
  const durumlar = [
    // [what, book's lead, live document of mine, deletion of mine, expected rev written (undefined: none)]
    ['no document yet', kayit(), null, null, ''],
    ['the same', kayit(), belge('ayse', {}), null, undefined],
    ['a note-only edit', kayit({ not: 'başka not', degisim: SONRA }), belge('ayse', {}), null, undefined],
    ['the book newer', kayit({ durum: 'Müşteri', degisim: SONRA }), belge('ayse', {}), null, '1-a'],
    ['the document newer', kayit({ durum: 'Müşteri' }), belge('ayse', { durum: 'Olumsuz', degisim: SONRA }), null,
      undefined],
    ['deleted later elsewhere', kayit(), null, silmeBelgesi('ayse', ANAHTAR, SONRA), undefined],
    ['deleted at the same time', kayit(), null, silmeBelgesi('ayse', ANAHTAR, SIMDI), undefined],
    ['deleted before this change', kayit({ degisim: SONRA }), null, silmeBelgesi('ayse', ANAHTAR, SIMDI), ''],
  ];
  for (const [ne, k, canli, silme, rev] of durumlar) {
    const yazilacak = ekibeYazilacaklar(new Map([[ANAHTAR, k]]), new Map(canli ? [[id, canli]] : []),
      new Map(silme ? [[id, silme]] : []), 'ayse', anahtarli, anahtarBul);
    assert.equal(yazilacak.length ? yazilacak[0]._rev || '' : undefined, rev, ne);
    if (yazilacak.length) {
      assert.equal(yazilacak[0]._id, id, ne);
      assert.ok(!('not' in yazilacak[0]) && !('takip_tarihi' in yazilacak[0]), ne);
    }
  }
});

test('a change time alone is no news to the team; any shared field, a call or a deletion is', () => {
  const eski = belge('ayse', {});
  const durumlar = [
    ['a note edited (the time moved on)', { not: 'başka', degisim: SONRA }, false],
    ['a follow-up set', { takip_tarihi: '2027-01-02', degisim: SONRA }, false],
    ['the status', { durum: 'Müşteri', degisim: SONRA }, true],
    ['a call', { gorusmeler: [...kayit().gorusmeler, { zaman: SONRA, sonuc: 'Meşgul', not: '' }] }, true],
    ['the telephone', { telefon: '0532 000 00 00' }, true],
  ];
  for (const [ne, degisiklik, beklenen] of durumlar) {
    assert.equal(paylasilanDegisti(eski, belge('ayse', degisiklik)), beklenen, ne);
  }
  assert.equal(paylasilanDegisti({ ...eski, _deleted: true }, belge('ayse', {})), true, 'after a deletion');
  assert.equal(paylasilanDegisti(null, belge('ayse', {})), true, 'none yet');
});

test('an undone change goes out as one made now; any other write keeps the book\'s own time', () => {
  const SIMDIKI = '2026-12-18T12:00:00.000Z';
  const durumlar = [
    ['undone: the team was told of a later change', belge('ayse', { degisim: SONRA, durum: 'Müşteri' }), SIMDIKI],
    ['a change after the team\'s', belge('ayse', { degisim: ONCE }), SIMDI],
    ['the same time', belge('ayse', {}), SIMDI],
    ['nothing there yet', null, SIMDI],
    ['deleted there (undone deletion)', { ...belge('ayse', { degisim: SONRA }), _deleted: true }, SIMDI],
  ];
  for (const [ne, eski, beklenen] of durumlar) {
    const k = kayit();
    const giden = gidecekKayit(eski, k, SIMDIKI);
    assert.equal(giden.degisim, beklenen, ne);
    assert.equal(giden.not, 'gizli not', ne);
    assert.equal(k.degisim, SIMDI, 'the book\'s lead is left as it is');
  }
});

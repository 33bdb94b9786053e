// The team's documents by lead as the page's team views read them: the index kept from changed ids, the marks of a
// row, "Ekipte kimse aramadı" on a lead of my book, the team's leads not in my book and what "Deftere ekle" adds.
import './yukle.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { anahtarBul, yeniAday } from '../betik/defter_modeli.js';
import { belgeCoz, catisma, defterimdeOlmayanlar, ortakBelge, silmeBelgesi } from '../betik/ekip_modeli.js';
import {
  ekipDizini, eklenecekKayit, isaretMetinleri, kimliginAnahtari, kimseAramadi, olmayanSayisi, olmayanlar, secimDamgalari,
} from '../betik/ekip_dizini.js';

const SIMDI = new Date(2026, 11, 19, 10, 30);
const yerel = (g, s = 12) => new Date(2026, 11, g, s, 0).toISOString();
const YER = 'https://www.google.com/maps/place/Sa%C3%A7+Tasar%C4%B1m/@40.99,29.02,17z/data=!4m2';

function kayit(alanlar = {}) {
  return {
    firma_adi: 'Saç Tasarım', puan: '-', telefon: '0532 123 45 67', mail: '-', durum: 'Potansiyel', link: YER,
    sektor: 'kuaför', il_ilce: 'Kadıköy', not: 'özel', degisim: yerel(18), gorusmeler: [], ...alanlar,
  };
}
const belge = (temsilci, alanlar) => ortakBelge(kayit(alanlar), temsilci, anahtarBul);
const ARANDI = { durum: 'Arandı', gorusmeler: [{ zaman: yerel(18, 14), sonuc: 'Ulaşılamadı', not: 'x' }] };

test('the index follows changed ids: added, changed and gone documents, and the keys they touched', () => {
  const ayse = belge('ayse', ARANDI);
  const mehmet = belge('mehmet', { durum: 'Müşteri' });
  const baska = belge('ayse', { link: '-', firma_adi: 'Berber' });
  const anahtar = anahtarBul(kayit());
  assert.equal(kimliginAnahtari(ayse._id), anahtar, 'a key holding "/" stays whole');
  assert.equal(kimliginAnahtari('bozuk'), '');

  const dizin = ekipDizini();
  dizin.yenile([ayse, baska, { _id: 'bozuk' }, { _id: 'x/y', temsilci: 'x', durum: 'Arandı' }, null]);
  assert.equal(dizin.boyut(), 2, 'a document the model cannot read is no lead of the team');
  assert.deepEqual(dizin.belgeler(anahtar), [ayse]);

  const sunucuda = new Map([[mehmet._id, mehmet], [baska._id, undefined]]);
  const degisen = dizin.guncelle([mehmet._id, baska._id, 'bozuk'], (id) => sunucuda.get(id));
  assert.deepEqual([...degisen].sort(), [anahtar, baska.anahtar].sort());
  assert.deepEqual(dizin.belgeler(anahtar), [ayse, mehmet]);
  assert.deepEqual(dizin.belgeler(baska.anahtar), [], 'a lead whose last document went is no lead of the team');
  assert.deepEqual([...dizin.anahtarlar()], [anahtar]);

  // A changed version replaces the old one of the same id.
  const yeni = belge('ayse', { durum: 'Olumsuz' });
  dizin.guncelle([yeni._id], () => yeni);
  assert.deepEqual(dizin.belgeler(anahtar).map((b) => b.durum), ['Olumsuz', 'Müşteri']);
});

test('a row\'s marks: every colleague, the most recent first, never my own', () => {
  const belgeler = [
    belge('ayse', ARANDI),
    belge('mehmet', { durum: 'Müşteri', degisim: yerel(12) }),
    belge('zeynep', { durum: 'İlgileniyor', degisim: yerel(19, 9) }),
    { _id: 'x/y', temsilci: 'x' },
  ];
  assert.deepEqual(isaretMetinleri(belgeler, 'zeynep', SIMDI), [
    'Arandı — ayse, dün · Ulaşılamadı', 'Müşteri — mehmet, 12.12.2026',
  ]);
  assert.deepEqual(isaretMetinleri(belgeler.slice(2), 'zeynep', SIMDI), []);
  assert.deepEqual(isaretMetinleri([], 'zeynep', SIMDI), []);
});

test('"Ekipte kimse aramadı": neither my book nor anyone of the team called it or moved it on', () => {
  const durumlar = [
    ['nobody has it in the team', kayit(), [], true],
    ['colleagues have it, untouched', kayit(), [belge('mehmet'), belge('ayse')], true],
    ['a colleague called', kayit(), [belge('mehmet', ARANDI)], false],
    ['a colleague moved it on without a call', kayit(), [belge('mehmet', { durum: 'Olumsuz' })], false],
    ['my book has a call not synced yet', kayit({ gorusmeler: ARANDI.gorusmeler }), [], false],
    ['my book moved it on', kayit({ durum: 'Teklif verildi' }), [belge('mehmet')], false],
    ['a deleted or unreadable document says nothing', kayit(),
      [silmeBelgesi('mehmet', anahtarBul(kayit()), yerel(18)), { _id: 'x', durum: 'Arandı' }], true],
  ];
  for (const [ne, k, belgeler, beklenen] of durumlar) assert.equal(kimseAramadi(k, belgeler), beklenen, ne);
});

test('the team\'s leads not in my book are counted and listed from the index, mine from elsewhere too', () => {
  const dizin = ekipDizini();
  const benimki = belge('ayse', { link: '-', firma_adi: 'Eski bilgisayarımdan', degisim: yerel(10) });
  dizin.yenile([
    belge('mehmet', ARANDI), belge('zeynep', { durum: 'Müşteri', degisim: yerel(19, 8) }),
    belge('mehmet', { link: '-', firma_adi: 'Defterimde', telefon: '-' }), benimki,
  ]);
  const defterim = new Set([anahtarBul({ firma_adi: 'Defterimde', telefon: '-', link: '-' })]);
  const defterimde = (a) => defterim.has(a);
  assert.equal(olmayanSayisi(dizin, defterimde), 2);
  const { toplam, liste } = olmayanlar(dizin, defterimde, SIMDI);
  assert.equal(toplam, 2);
  assert.deepEqual(liste.map((o) => o.aday.firma_adi), ['Saç Tasarım', 'Eski bilgisayarımdan']);
  assert.deepEqual(liste[0].isaretler.map((i) => i.metin),
    ['Müşteri — zeynep, bugün', 'Arandı — mehmet, dün · Ulaşılamadı']);
  assert.deepEqual(liste[1].isaretler.map((i) => i.metin), ['Potansiyel — ayse, 10.12.2026']);
  assert.equal(olmayanSayisi(dizin, () => true), 0);
});

test('the first leads not in my book come in the model\'s order, however many there are', () => {
  // Ties in the change time, several reps on one lead, a time that is no time.
  const belgeler = [];
  for (let i = 0; i < 40; i++) {
    belgeler.push(belge('r' + (i % 3), { link: 'https://www.google.com/maps/place/L' + (i % 17), degisim: i % 5 === 0 ? 'yok' : yerel(1 + (i % 4)) }));
  }
  const dizin = ekipDizini();
  dizin.yenile(belgeler);
  const hepsi = defterimdeOlmayanlar(belgeler, new Set(['yer:/maps/place/L3']), SIMDI);
  const defterimde = (a) => a === 'yer:/maps/place/L3';
  for (const enCok of [0, 1, 5, 16, 100]) {
    const { toplam, liste } = olmayanlar(dizin, defterimde, SIMDI, enCok);
    assert.equal(toplam, 16);
    assert.deepEqual(liste, hepsi.slice(0, enCok), 'the first ' + enCok);
  }
});

test('"Deftere ekle" makes a new lead of mine under the same key as the colleague\'s, its status the first one', () => {
  const durumlar = [
    ['a map link', {}],
    ['no map link: the name and the telephone, written another way', { link: '-', telefon: '+90 532 123 45 67' }],
    ['neither link nor telephone', { link: '', telefon: '-' }],
  ];
  for (const [ne, alanlar] of durumlar) {
    const d = belge('mehmet', { ...ARANDI, ...alanlar });
    const dizin = ekipDizini();
    dizin.yenile([d]);
    const [o] = olmayanlar(dizin, () => false, SIMDI).liste;
    const { kayit: k, arama } = eklenecekKayit(o);
    const aday = yeniAday(k, arama, yerel(19));
    assert.equal(anahtarBul(aday), d.anahtar, ne);
    assert.equal(aday.durum, 'Potansiyel', ne);
    assert.deepEqual(aday.gorusmeler, [], ne);
    assert.equal(aday.not, '', ne);
    assert.deepEqual([aday.sektor, aday.il_ilce, aday.puan, aday.mail], ['kuaför', 'Kadıköy', '-', '-'], ne);
  }
});

test('the choice in a conflict is written again as of the choice: the version kept, or a deletion on every leaf', () => {
  const evde = { ...belge('ayse', { durum: 'Müşteri', degisim: yerel(19, 9) }), _rev: '2-a' };
  const iste = { ...belge('ayse', { ...ARANDI, degisim: yerel(19, 10) }), _rev: '2-b' };
  const silme = { ...silmeBelgesi('ayse', evde.anahtar, yerel(19, 11)), _rev: '3-c' };
  const surumler = catisma([{ ok: evde }, { ok: iste }, { ok: silme }]);
  const simdi = yerel(19, 12);
  const bul = (rev) => surumler.find((v) => v.rev === rev);

  const [kalan, ...fazla] = secimDamgalari(evde._id, bul('2-a'), [], simdi);
  assert.deepEqual(fazla, []);
  assert.equal(kalan._rev, '2-a', 'on top of the leaf kept');
  assert.deepEqual(belgeCoz(kalan), { ...belgeCoz(evde), degisim: simdi }, 'the version kept, of now, in the shape shared');
  assert.equal(secimDamgalari(iste._id, bul('2-b'), [], simdi)[0].gorusmeler.length, 1);

  // Once the deletion is chosen every leaf is a deletion; each gets one of now that says whose lead and which.
  const yapraklar = [{ ok: { _id: evde._id, _rev: '3-c', _deleted: true } },
    { ok: { _id: evde._id, _rev: '3-d', _deleted: true, cozuldu: true } }, { missing: '1-x' }];
  const silmeler = secimDamgalari(silme._id, bul('3-c'), yapraklar, simdi);
  assert.deepEqual(silmeler.map((d) => d._rev), ['3-c', '3-d']);
  for (const d of silmeler) {
    assert.deepEqual({ ...d, _rev: '' }, {
      _id: silme._id, _rev: '', _deleted: true, cozuldu: true, temsilci: 'ayse', anahtar: evde.anahtar, degisim: simdi,
    });
  }
  assert.equal(catisma(silmeler.map((ok) => ({ ok }))), null, 'nothing left to choose');
});

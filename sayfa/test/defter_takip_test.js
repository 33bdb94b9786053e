// The lead model with follow-ups under Node's test runner: older records brought up, a file's lead read, the merge.

import test from 'node:test';
import assert from 'node:assert/strict';
import './yukle.js';
import { TAKIP_ALANLARI } from '../betik/takip.js';
import * as m from '../betik/defter_modeli.js';

function aday(ek) {
  return Object.assign({
    sema: 3, firma_adi: 'Kuaför Ali', puan: '-', telefon: '0532 123 45 67', mail: '-', durum: 'Arandı',
    link: '-', sektor: 'kuaför', il_ilce: 'Kadıköy', not: '', eklenme: '2026-12-01T10:00:00.000Z',
    degisim: '2026-12-10T10:00:00.000Z', takip_tarihi: '', takip_saati: '', takip_notu: '', takip_degisim: '',
    takip_eski_tarihi: '', takip_eski_saati: '', takip_sirasi: 0, gorusmeler: [],
  }, ek);
}

test('onceki bicimdeki kayit takipsiz okunur', () => {
  const eski = aday({ sema: 1 });
  for (const al of TAKIP_ALANLARI) delete eski[al];
  assert.deepEqual(m.kaydiCoz(eski), aday());
  assert.equal(m.kaydiCoz(aday({ takip_tarihi: 5 })), null);  // damaged: kept apart, not guessed at
});

test('dosyadaki takip gunu ve saati yalnizca gecerliyse alinir', () => {
  const durumlar = [
    [{ takip_tarihi: '2026-12-20', takip_saati: '10:00', takip_notu: 'ara' }, ['2026-12-20', '10:00', 'ara']],
    [{ takip_tarihi: '2026-12-20', takip_saati: '25:00', takip_notu: 'ara' }, ['2026-12-20', '', 'ara']],
    [{ takip_tarihi: '20.12.2026', takip_saati: '10:00', takip_notu: 'ara' }, ['', '10:00', 'ara']],
    [{ takip_tarihi: 20261220 }, ['', '', '']],
  ];
  for (const [dosya, beklenen] of durumlar) {
    const a = m.dosyadanAday(Object.assign({ firma_adi: 'X' }, dosya));
    assert.deepEqual([a.takip_tarihi, a.takip_saati, a.takip_notu], beklenen, JSON.stringify(dosya));
  }
  const a = m.dosyadanAday({ firma_adi: 'X', durum: 'Açık', not: 'Salı', takip_degisim: 'dün' });
  assert.deepEqual([a.durum, a.not, a.takip_degisim], ['Potansiyel', 'Salı\nİçe aktarılan durum: Açık', '']);
});

test('birlestirme kaydi ve takibi kendi zamaniyla secer', () => {
  const ZAMAN = '2026-12-18T00:00:00.000Z';
  const takipli = { takip_tarihi: '2026-12-22', takip_saati: '', takip_notu: 'katalog',
                    takip_degisim: '2026-12-05T00:00:00.000Z' };
  const durumlar = [
    // book, file, action, what the book then holds (fields checked)
    ['eski dosya takipsiz atlanir', aday(), aday({ degisim: '2026-12-09T00:00:00.000Z', not: 'eski' }), 'atla', null],
    ['yeni dosya kaydi degistirir', aday(), aday({ degisim: '2026-12-11T00:00:00.000Z', not: 'yeni' }), 'guncelle',
     { not: 'yeni', takip_tarihi: '' }],
    ['eski kayittaki yeni takip alinir, kaydin kendisi kalir', aday({ not: 'defterde' }),
     aday(Object.assign({ degisim: '2026-12-05T00:00:00.000Z', not: 'dosyada' }, takipli)), 'guncelle',
     { not: 'defterde', degisim: '2026-12-10T10:00:00.000Z', takip_tarihi: '2026-12-22', takip_notu: 'katalog' }],
    ['yeni kayit defterin daha yeni takibini silmez',
     aday(Object.assign({}, takipli, { takip_degisim: '2026-12-10T10:00:00.000Z' })),
     aday({ degisim: '2026-12-11T00:00:00.000Z', not: 'yeni', takip_degisim: '2026-12-01T00:00:00.000Z' }), 'guncelle',
     { not: 'yeni', takip_tarihi: '2026-12-22' }],
    ['tamamlanan takip eski yedekle geri gelmez',
     aday({ takip_degisim: '2026-12-10T10:00:00.000Z' }),
     aday(Object.assign({ degisim: '2026-12-05T00:00:00.000Z' }, takipli)), 'atla', null],
  ];
  for (const [ad, defterdeki, dosyadaki, islem, beklenen] of durumlar) {
    const karar = m.birlestir(defterdeki, dosyadaki, ZAMAN);
    assert.equal(karar.islem, islem, ad);
    if (beklenen) {
      for (const [al, deger] of Object.entries(beklenen)) assert.equal(karar.aday[al], deger, ad + ': ' + al);
    }
  }
});

test('takip suzgecleri', () => {
  m.kaydiYerlestir('a', aday({ firma_adi: 'Geciken', takip_tarihi: '2026-12-17' }));
  m.kaydiYerlestir('b', aday({ firma_adi: 'Bugün', takip_tarihi: '2026-12-18' }));
  m.kaydiYerlestir('c', aday({ firma_adi: 'Takipsiz' }));
  const simdi = new Date(2026, 11, 18, 9, 0);
  const adlar = (t) => m.suzulmus('', '', t, simdi).map((g) => g.k.firma_adi).sort();
  assert.deepEqual(adlar(''), ['Bugün', 'Geciken', 'Takipsiz']);
  assert.deepEqual(adlar('var'), ['Bugün', 'Geciken']);
  assert.deepEqual(adlar('geciken'), ['Geciken']);
});

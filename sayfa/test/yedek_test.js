// The backup reminder and the book's size under Node's test runner.

import test from 'node:test';
import assert from 'node:assert/strict';
import * as y from '../betik/yedek.js';

test('yedek hatirlatmasi degisiklik ve yedi gun ister', () => {
  const simdi = new Date('2026-12-18T12:00:00.000Z');
  const aday = (eklenme, degisim) => ({ eklenme, degisim });
  const durumlar = [
    // leads, last backup, remind
    ['bos defter', [], '', false],
    ['yeni defter yedeksiz', [aday('2026-12-15T09:00:00.000Z', '2026-12-17T09:00:00.000Z')], '', false],
    ['yedi gunluk defter yedeksiz', [aday('2026-12-11T12:00:00.000Z', '2026-12-11T12:00:00.000Z')], '', true],
    ['yedekten sonra degisiklik yok', [aday('2026-11-01T00:00:00.000Z', '2026-11-20T00:00:00.000Z')],
     '2026-11-21T00:00:00.000Z', false],
    ['degisiklik var yedek alti gunluk', [aday('2026-11-01T00:00:00.000Z', '2026-12-17T00:00:00.000Z')],
     '2026-12-12T12:00:00.001Z', false],
    ['degisiklik var yedek yedi gunluk', [aday('2026-11-01T00:00:00.000Z', '2026-12-17T00:00:00.000Z')],
     '2026-12-11T12:00:00.000Z', true],
    ['tek bir yeni degisiklik yeter', [aday('2026-11-01T00:00:00.000Z', '2026-11-02T00:00:00.000Z'),
                                      aday('2026-11-01T00:00:00.000Z', '2026-12-18T11:00:00.000Z')],
     '2026-12-01T00:00:00.000Z', true],
  ];
  for (const [ad, adaylar, sonYedek, beklenen] of durumlar) {
    assert.equal(y.yedekGerekli(adaylar, sonYedek, simdi), beklenen, ad);
  }
});

test('defter boyutu turkce sayilarla', () => {
  for (const [adet, bayt, beklenen] of [[0, 0, '0 aday, 0 KB'], [1, 300, '1 aday, 1 KB'],
                                       [5000, 1851701, '5.000 aday, 1.808 KB']]) {
    assert.equal(y.boyutMetni(adet, bayt), beklenen);
  }
});

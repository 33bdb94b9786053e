// Node tests of the call log: the outcomes a file may bring, two logs made one, a call's effect on the status,
// the last call as the row says it, the filters, and the merge of a backup that carries calls.

import test from 'node:test';
import assert from 'node:assert/strict';
import { defteriBosalt } from './yukle.js';
import * as gorusme from '../betik/gorusme.js';
import * as m from '../betik/defter_modeli.js';

function aday(ek) {
  return Object.assign({
    sema: 3, firma_adi: 'Kuaför Ali', puan: '-', telefon: '0532 123 45 67', mail: '-', durum: 'Potansiyel',
    link: '-', sektor: 'kuaför', il_ilce: 'Kadıköy', not: 'usta sabah', eklenme: '2026-12-01T10:00:00.000Z',
    degisim: '2026-12-10T10:00:00.000Z', takip_tarihi: '', takip_saati: '', takip_notu: '', takip_degisim: '',
    takip_eski_tarihi: '', takip_eski_saati: '', takip_sirasi: 0, gorusmeler: [],
  }, ek);
}
const g = (zaman, sonuc, not = '') => ({ zaman, sonuc, not });
const G1 = g('2026-12-10T08:00:00.000Z', 'Ulaşılamadı');
const G2 = g('2026-12-11T09:30:00.000Z', 'Meşgul', 'öğlen ara');
const G3 = g('2026-12-12T11:00:00.000Z', 'Görüşüldü', 'katalog istedi');

test('önceki biçimdeki kayıt görüşmesiz ve takvim sırası sıfır okunur', () => {
  const eski = aday({ sema: 2, takip_tarihi: '2026-12-20', takip_degisim: '2026-12-10T10:00:00.000Z' });
  for (const al of ['gorusmeler', 'takip_sirasi', 'takip_eski_tarihi', 'takip_eski_saati']) delete eski[al];
  assert.deepEqual(m.kaydiCoz(eski), aday({ takip_tarihi: '2026-12-20', takip_degisim: '2026-12-10T10:00:00.000Z' }));
});

test('dosyadaki görüşmelerden yalnızca gerçek zamanlı ve bilinen sonuçlu olanlar alınır', () => {
  const r = gorusme.dosyadanGorusmeler([
    G2, { zaman: '2026-12-10T11:00:00+03:00', sonuc: 'ulaşılamadı', not: 5 }, g('2026-02-31T10:00:00.000Z', 'Meşgul'),
    g('2026-12-10T08:00:00.000Z', 'Belki'), null, 'Meşgul', { sonuc: 'Meşgul' },
  ]);
  assert.deepEqual(r.gorusmeler, [g('2026-12-10T08:00:00.000Z', 'Ulaşılamadı'), G2]);
  assert.equal(r.gecersiz, 5);
  assert.deepEqual(gorusme.dosyadanGorusmeler(undefined), { gorusmeler: [], gecersiz: 0 });
  assert.deepEqual(gorusme.dosyadanGorusmeler({ 0: G1 }), { gorusmeler: [], gecersiz: 0 });
});

test('iki görüşme listesi birleşince hiçbir görüşme düşmez, aynı zaman ve sonuç bir görüşmedir', () => {
  const tablo = [
    ['ayrık', [G1, G3], [G2], [G1, G2, G3]],
    ['aynısı bir kez', [G1, G2], [G2, G1], [G1, G2]],
    ['aynı zamanda başka sonuç iki görüşme', [G1], [g(G1.zaman, 'Meşgul')], [g(G1.zaman, 'Meşgul'), G1]],
    ['notu olmayan notu olanınkini alır', [g(G2.zaman, 'Meşgul')], [G2], [G2]],
    ['iki not varsa ilkininki kalır', [G2], [g(G2.zaman, 'Meşgul', 'başka')], [G2]],
    ['boş', [], [], []],
  ];
  for (const [ad, ilk, ikinci, beklenen] of tablo) assert.deepEqual(gorusme.gorusmeBirlestir(ilk, ikinci), beklenen, ad);
});

test('görüşme potansiyeli arandı yapar, öteki durumları değiştirmez', () => {
  for (const [once, sonra] of [['Potansiyel', 'Arandı'], ['Arandı', 'Arandı'], ['İlgileniyor', 'İlgileniyor'],
                               ['Müşteri', 'Müşteri'], ['Olumsuz', 'Olumsuz']]) {
    for (const sonuc of gorusme.GORUSME_SONUCLARI) {
      const k = m.gorusmeEklenmis(aday({ durum: once, gorusmeler: [G3] }), g('2026-12-13T10:00:00.000Z', sonuc));
      assert.equal(k.durum, sonra, once + ' ' + sonuc);
      assert.deepEqual(k.gorusmeler.map((x) => x.sonuc), ['Görüşüldü', sonuc]);
    }
  }
  assert.deepEqual(gorusme.GORUSME_SONUCLARI, ['Görüşüldü', 'Ulaşılamadı', 'Meşgul', 'Yanlış numara']);
});

test('son görüşme bugün, dün ya da tarihiyle yerel saatte söylenir', () => {
  const simdi = new Date(2026, 11, 18, 15, 0);
  assert.equal(gorusme.gorusmeMetni(g(new Date(2026, 11, 17, 14, 30).toISOString(), 'Ulaşılamadı'), simdi),
               'dün 14:30 · Ulaşılamadı');
  assert.equal(gorusme.gorusmeMetni(g(new Date(2026, 11, 18, 0, 5).toISOString(), 'Meşgul'), simdi), 'bugün 00:05 · Meşgul');
  assert.equal(gorusme.gorusmeMetni(g(new Date(2026, 11, 16, 23, 59).toISOString(), 'Görüşüldü'), simdi),
               '16.12.2026 23:59 · Görüşüldü');
  assert.equal(gorusme.sonGorusme(aday({ gorusmeler: [G1, G2] })), G2);
  assert.equal(gorusme.sonGorusme(aday()), null);
});

test('görüşme süzgeçleri hiç aranmayanı ve son görüşmesi ulaşılamayanı bulur', () => {
  defteriBosalt(m.defter);
  const d = m;
  d.kaydiYerlestir('hic', aday({ firma_adi: 'Hiç' }));
  d.kaydiYerlestir('ulasilamadi', aday({ firma_adi: 'Ulaşılamadı', gorusmeler: [G3, g('2026-12-13T10:00:00.000Z', 'Ulaşılamadı')] }));
  d.kaydiYerlestir('once', aday({ firma_adi: 'Sonra ulaşıldı', gorusmeler: [G1, G3] }));
  d.kaydiYerlestir('mesgul', aday({ firma_adi: 'Meşgul', gorusmeler: [G2] }));
  const adlar = (s) => d.suzulmus('', '', '', undefined, s).map((x) => x.k.firma_adi).sort();
  assert.deepEqual(adlar(''), ['Hiç', 'Meşgul', 'Sonra ulaşıldı', 'Ulaşılamadı']);
  assert.deepEqual(adlar('hic'), ['Hiç']);
  assert.deepEqual(adlar('ulasilamadi'), ['Ulaşılamadı']);
});

test('yedekten içe aktarmada görüşmeler birleşir, dosyada görüşme yoksa defterinkiler kalır', () => {
  const ZAMAN = '2026-12-18T00:00:00.000Z';
  const dosya = (o) => m.dosyadanAday(o);
  const tablo = [
    // book, file (as read from a file), action, the calls then kept
    ['yeni dosya görüşmeleri birleştirir', aday({ gorusmeler: [G1, G3] }),
     dosya(aday({ degisim: '2026-12-12T00:00:00.000Z', gorusmeler: [G1, G2] })), 'guncelle', [G1, G2, G3]],
    ['eski dosyanın görüşmesi de alınır, kaydın kendisi kalır', aday({ gorusmeler: [G3] }),
     dosya(aday({ degisim: '2026-12-01T00:00:00.000Z', not: 'eski', gorusmeler: [G1] })), 'guncelle', [G1, G3]],
    ['aynı görüşmeler atlanır', aday({ gorusmeler: [G1] }), dosya(aday({ gorusmeler: [G1] })), 'atla', null],
    ['görüşmesiz eski biçim yedek görüşmeleri silmez', aday({ gorusmeler: [G1, G2] }),
     dosya((() => { const a = aday({ sema: 2, degisim: '2026-12-12T00:00:00.000Z' }); delete a.gorusmeler; return a; })()),
     'guncelle', [G1, G2]],
  ];
  for (const [ad, defterdeki, dosyadaki, islem, gorusmeler] of tablo) {
    const karar = m.birlestir(defterdeki, dosyadaki, ZAMAN);
    assert.equal(karar.islem, islem, ad);
    if (gorusmeler) assert.deepEqual(karar.aday.gorusmeler, gorusmeler, ad);
  }
  const eskisi = m.birlestir(aday({ gorusmeler: [G3] }),
                             dosya(aday({ degisim: '2026-12-01T00:00:00.000Z', not: 'eski', gorusmeler: [G1] })), ZAMAN);
  assert.equal(eskisi.aday.not, 'usta sabah');
});

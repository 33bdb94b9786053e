// The calendar file through a follow-up's life, read back by ical.js (a calendar parser of its own, not ours): set,
// moved, done; the same event each time, its SEQUENCE growing, cancelled at the end; reminders and the map link.

import test from 'node:test';
import assert from 'node:assert/strict';
import ICAL from 'ical.js';
import * as t from '../betik/takip.js';

const ANAHTAR = 'yer:/maps/place/Kuaför Ali/@40.99,29.02,17z';
const BOS = {
  firma_adi: 'Kuaför Ali', telefon: '0532 123 45 67', not: '', sektor: 'kuaför', il_ilce: 'Kadıköy',
  link: 'https://www.google.com/maps/place/Kuaf%C3%B6r+Ali/@40.99,29.02,17z', takip_tarihi: '', takip_saati: '',
  takip_notu: '', takip_degisim: '', takip_eski_tarihi: '', takip_eski_saati: '', takip_sirasi: 0,
};
const SIMDI = new Date('2026-12-18T18:13:00Z');

// The file's events as ical.js reads them.
function olaylar(k) {
  const takvim = new ICAL.Component(ICAL.parse(t.icsOlustur([{ anahtar: ANAHTAR, k }], SIMDI)));
  return takvim.getAllSubcomponents('vevent').map((v) => {
    const o = new ICAL.Event(v);
    return {
      uid: o.uid, sira: o.sequence, durum: v.getFirstPropertyValue('status'), baslangic: o.startDate.toString(),
      tumGun: o.startDate.isDate, url: v.getFirstPropertyValue('url'),
      alarmlar: v.getAllSubcomponents('valarm').map((a) => [a.getFirstPropertyValue('action'),
                                                            a.getFirstPropertyValue('trigger').toSeconds()]),
    };
  });
}

test('takibin olayi kurulur, tasinir, tamamlaninca ayni UID ile iptal gider', () => {
  const z = (gun) => new Date(Date.parse('2026-12-18T10:00:00.000Z') + gun * 3600e3).toISOString();
  const kurulan = t.takipDegistir(BOS, { takip_tarihi: '2026-12-20', takip_saati: '10:30', takip_notu: 'numune' }, z(0));
  const tasinan = t.takipDegistir(kurulan, { takip_saati: '14:00' }, z(1));
  const biten = t.takipDegistir(tasinan, { takip_tarihi: '', takip_saati: '', takip_notu: '' }, z(2));
  const [a] = olaylar(kurulan), [b] = olaylar(tasinan), [c] = olaylar(biten);
  assert.deepEqual(olaylar(BOS), []);
  assert.equal(b.uid, a.uid);
  assert.equal(c.uid, a.uid);
  assert.ok(a.sira < b.sira && b.sira < c.sira, [a.sira, b.sira, c.sira].join(' '));
  assert.deepEqual([a.durum, a.baslangic, b.baslangic], [null, '2026-12-20T10:30:00', '2026-12-20T14:00:00']);
  // Cancelled where it last stood, with no reminder left.
  assert.deepEqual([c.durum, c.baslangic, c.alarmlar], ['CANCELLED', '2026-12-20T14:00:00', []]);
  // Set again later: the same event, alive, above the cancellation.
  const [d] = olaylar(t.takipDegistir(biten, { takip_tarihi: '2026-12-27' }, z(3)));
  assert.deepEqual([d.uid, d.durum, d.tumGun], [a.uid, null, true]);
  assert.ok(d.sira > c.sira);
});

test('hatirlatma saatli olayda 15 dakika once, tum gun olayinda o gun 09:00; harita baglantisi URL olur', () => {
  const [saatli] = olaylar(Object.assign({}, BOS, { takip_tarihi: '2026-12-20', takip_saati: '10:30' }));
  assert.deepEqual(saatli.alarmlar, [['DISPLAY', -15 * 60]]);
  assert.equal(saatli.url, BOS.link);
  const [tumGun] = olaylar(Object.assign({}, BOS, { takip_tarihi: '2026-12-20', link: 'https://example.com/maps/place/x' }));
  assert.deepEqual([tumGun.tumGun, tumGun.alarmlar, tumGun.url], [true, [['DISPLAY', 9 * 3600]], null]);
});

test('iptal bir sure gider, sonra dosyadan duser; gecersiz yil hic olay vermez', () => {
  const biten = (degisim) => Object.assign({}, BOS, { takip_eski_tarihi: '2026-09-01', takip_eski_saati: '',
                                                        takip_degisim: degisim, takip_sirasi: 3 });
  assert.equal(olaylar(biten('2026-11-01T00:00:00.000Z'))[0].durum, 'CANCELLED');
  assert.deepEqual(olaylar(biten('2026-09-01T00:00:00.000Z')), []);
  assert.deepEqual(olaylar(Object.assign({}, BOS, { takip_tarihi: '9999-12-31' })), []);
});

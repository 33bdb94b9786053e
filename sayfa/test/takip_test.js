// Follow-ups under Node's test runner; CTest runs it in Europe/Istanbul time, as the reps' machines are.

import test from 'node:test';
import assert from 'node:assert/strict';
import { Buffer } from 'node:buffer';
import * as t from '../betik/takip.js';

function aday(tarih, saat, ek) {
  return Object.assign({ firma_adi: 'Kuaför Ali', telefon: '0532 123 45 67', takip_tarihi: tarih,
                         takip_saati: saat || '', takip_notu: '', takip_degisim: '' }, ek);
}

test('saat dilimi Istanbul', () => {
  assert.equal(new Date('2026-12-18T21:00:00Z').getHours(), 0, 'TZ=Europe/Istanbul is not set');
});

test('hizli secimler takvim gunuyle sayar', () => {
  const durumlar = [
    // today (a Friday), choice, expected
    ['2026-12-18', 'Yarın', '2026-12-19'],
    ['2026-12-18', '3 gün sonra', '2026-12-21'],
    ['2026-12-18', 'Gelecek hafta', '2026-12-21'],  // Friday: the next Monday
    ['2026-12-21', 'Gelecek hafta', '2026-12-28'],  // Monday: a week on
    ['2026-12-27', 'Gelecek hafta', '2026-12-28'],  // Sunday ends the Turkish week
    ['2026-12-31', 'Yarın', '2027-01-01'],
    ['2028-02-27', '3 gün sonra', '2028-03-01'],    // a leap year
    ['2026-03-28', 'Yarın', '2026-03-29'],          // the day clocks change in Europe
  ];
  for (const [bugun, secim, beklenen] of durumlar) {
    assert.equal(t.hizliTarih(secim, bugun), beklenen, bugun + ' ' + secim);
  }
  assert.throws(() => t.hizliTarih('Dün', '2026-12-18'));
});

test('takip durumu gune ve saate gore', () => {
  const simdi = new Date(2026, 11, 18, 14, 30);  // 18.12.2026 14:30 local
  const durumlar = [
    [aday('2026-12-17'), 'geciken'],
    [aday('2026-12-18'), 'bugun'],
    [aday('2026-12-18', '14:30'), 'bugun'],
    [aday('2026-12-18', '14:29'), 'geciken'],
    [aday('2026-12-18', '09:00'), 'geciken'],
    [aday('2026-12-18', '18:00'), 'bugun'],
    [aday('2026-12-19', '08:00'), 'gelecek'],
    [aday(''), ''],
    [aday('2026-02-30'), ''],   // no such day
    [aday('18.12.2026'), ''],   // the CSV's form is not the stored one
    [null, ''],
  ];
  for (const [k, beklenen] of durumlar) assert.equal(t.takipDurumu(k, simdi), beklenen, JSON.stringify(k));
  // The day turns at local midnight, not at UTC's.
  assert.equal(t.takipDurumu(aday('2026-12-19'), new Date('2026-12-18T21:30:00Z')), 'bugun');
});

test('bugun aranacaklar once gecikenler sonra saat sirasiyla', () => {
  const simdi = new Date(2026, 11, 18, 12, 0);
  const liste = [
    ['a-gelecek', aday('2026-12-19')],
    ['b-bugun-saatsiz', aday('2026-12-18')],
    ['c-bugun-16', aday('2026-12-18', '16:00')],
    ['d-dun', aday('2026-12-17')],
    ['e-gecen-hafta-saatli', aday('2026-12-11', '10:00')],
    ['f-bugun-sabah', aday('2026-12-18', '09:00')],
    ['g-takipsiz', aday('')],
    ['h-bugun-16', aday('2026-12-18', '16:00')],
  ].map(([anahtar, k]) => ({ anahtar, k }));
  const sonuc = t.bugunAranacaklar(liste, simdi);
  assert.deepEqual(sonuc.map((g) => [g.anahtar, g.durum]), [
    ['e-gecen-hafta-saatli', 'geciken'], ['d-dun', 'geciken'], ['f-bugun-sabah', 'geciken'],
    ['c-bugun-16', 'bugun'], ['h-bugun-16', 'bugun'], ['b-bugun-saatsiz', 'bugun'],
  ]);
});

test('takip birlestirme yeni olani tutar', () => {
  const tk = (o, sira = 0) => Object.assign({ takip_eski_tarihi: '', takip_eski_saati: '', takip_sirasi: sira }, o);
  const eski = tk({ takip_tarihi: '2026-12-20', takip_saati: '', takip_notu: 'eski', takip_degisim: '2026-12-01T10:00:00.000Z' });
  const yeni = tk({ takip_tarihi: '2026-12-22', takip_saati: '10:00', takip_notu: 'yeni', takip_degisim: '2026-12-05T10:00:00.000Z' });
  const kapali = tk({ takip_tarihi: '', takip_saati: '', takip_notu: '', takip_degisim: '2026-12-06T10:00:00.000Z',
                      takip_eski_tarihi: '2026-12-22', takip_eski_saati: '10:00' }, 3);
  const hic = tk({ takip_tarihi: '', takip_saati: '', takip_notu: '', takip_degisim: '' });
  const csvden = tk({ takip_tarihi: '2026-12-24', takip_saati: '', takip_notu: 'csv', takip_degisim: '' });
  const ile = (o, sira) => Object.assign({}, o, { takip_sirasi: sira });
  const durumlar = [
    // book, file, is the file's lead newer, kept
    ['dosyadaki daha yeni', eski, yeni, false, ile(yeni, 1)],
    ['defterdeki daha yeni', yeni, eski, true, yeni],
    ['esit zamanda defter kalir', yeni, Object.assign({}, yeni, { takip_notu: 'öteki' }), true, yeni],
    ['kapatilan takip eski yedekle geri gelmez', kapali, yeni, true, kapali],
    ['defterde hic takip yoksa dosyaninki gelir', hic, eski, false, ile(eski, 1)],
    ['zamansiz dosya takibi kaydiyla gelir', eski, csvden, true, ile(csvden, 1)],
    ['zamansiz dosya takibi eski kayitla gelmez', eski, csvden, false, eski],
    ['yeni kayit', null, eski, true, eski],
    // The calendar holds the book's event: the file's one goes above its SEQUENCE.
    ['dosyanin yeni takibi defterin sirasini asar', ile(eski, 4), ile(yeni, 2), false, ile(yeni, 5)],
    ['dosyanin sirasi zaten yuksekse kalir', ile(eski, 4), ile(yeni, 9), false, ile(yeni, 9)],
    ['ayni takip sirasini yukseltmez', ile(eski, 4), ile(Object.assign({}, eski, { takip_degisim: yeni.takip_degisim }), 2),
     false, ile(Object.assign({}, eski, { takip_degisim: yeni.takip_degisim }), 2)],
  ];
  for (const [ad, defterdeki, dosyadaki, dosyaYeni, beklenen] of durumlar) {
    assert.deepEqual(t.takipBirlestir(defterdeki, dosyadaki, dosyaYeni), beklenen, ad);
  }
  // A damaged file value never enters: missing or non-text fields become ''.
  assert.deepEqual(t.takipBirlestir(null, { takip_tarihi: 5, takip_notu: null, takip_sirasi: -1 }, true), hic);
});

test('takibin her degisikligi takvim sirasini artirir, biten takibin gunu iptal icin kalir', () => {
  const Z = '2026-12-18T10:00:00.000Z';
  const bos = { takip_tarihi: '', takip_saati: '', takip_notu: '', takip_degisim: '', takip_eski_tarihi: '',
                takip_eski_saati: '', takip_sirasi: 0 };
  const kurulan = t.takipDegistir(bos, { takip_tarihi: '2026-12-20', takip_saati: '10:30', takip_notu: 'ara' }, Z);
  assert.deepEqual([kurulan.takip_sirasi, kurulan.takip_degisim], [1, Z]);
  const tasinan = t.takipDegistir(kurulan, { takip_saati: '11:00' }, Z);
  assert.equal(tasinan.takip_sirasi, 2);
  const biten = t.takipDegistir(tasinan, { takip_tarihi: '', takip_saati: '', takip_notu: '' }, Z);
  assert.deepEqual([biten.takip_sirasi, biten.takip_eski_tarihi, biten.takip_eski_saati], [3, '2026-12-20', '11:00']);
  // Nothing the rep sees changed: the same event.
  assert.equal(t.takipDegistir(biten, { takip_notu: '' }, Z).takip_sirasi, 3);
  const yeniden = t.takipDegistir(biten, { takip_tarihi: '2026-12-23' }, Z);
  assert.deepEqual([yeniden.takip_sirasi, yeniden.takip_eski_tarihi, yeniden.takip_eski_saati], [4, '', '']);
});

test('csv tarihleri turkce bicimde yerel saatle', () => {
  assert.equal(t.csvZamani('2026-12-18T18:13:59.999Z'), '18.12.2026 21:13');
  assert.equal(t.csvZamani('2026-12-31T21:05:00.000Z'), '01.01.2027 00:05');
  assert.equal(t.csvZamani(''), '');
  assert.equal(t.csvZamani('bozuk'), '');
  const okunanlar = [
    ['18.12.2026 21:13', '2026-12-18T18:13:00.000Z'],
    ['18.12.2026 21:13:40', '2026-12-18T18:13:40.000Z'],
    ['8.1.2027 9:05', '2027-01-08T06:05:00.000Z'],
    ['18.12.2026', '2026-12-17T21:00:00.000Z'],
    ['2026-12-18T18:13:40.123Z', '2026-12-18T18:13:40.123Z'],  // the book's CSVs of before
    ['31.02.2026 10:00', ''],
    ['18.12.2026 24:00', ''],
    ['18.12.2026 21:61', ''],
    ['18/12/2026 21:13', ''],
    ['01.01.0050 10:00', ''],   // never 1950
    ['01.01.1899 10:00', ''],
    ['31.12.2999 23:59', new Date(2999, 11, 31, 23, 59).toISOString()],
    ['01.01.3000 10:00', ''],
    ['18.12.2026 21:13:99', ''],
    ['2026-02-31T10:00', ''],   // never 3 March
    ['2026-02-28T10:00', '2026-02-28T07:00:00.000Z'],
    ['2026-12-18T25:00:00Z', ''],
    ['9999-12-31T23:59:59.999Z', ''],
    ['', ''],
  ];
  for (const [metin, beklenen] of okunanlar) assert.equal(t.csvZamaniniCoz(metin), beklenen, metin);
  assert.equal(t.csvZamaniniCoz(t.csvZamani('2026-05-01T07:45:00.000Z')), '2026-05-01T07:45:00.000Z');

  assert.equal(t.csvGunu('2026-12-19'), '19.12.2026');
  assert.equal(t.csvGunu(''), '');
  for (const [metin, beklenen] of [['19.12.2026', '2026-12-19'], ['1.2.2027', '2027-02-01'],
                                  ['2026-12-19', '2026-12-19'], ['29.02.2026', ''], ['yarın', ''], ['31.12.9999', ''],
                                  ['01.01.0050', '']]) {
    assert.equal(t.csvGunuCoz(metin), beklenen, metin);
  }
  for (const [metin, beklenen] of [['10:00', '10:00'], ['9:30', '09:30'], ['10:00:00', '10:00'], ['25:00', ''], ['07:05:99', ''],
                                  ['', '']]) {
    assert.equal(t.csvSaatiCoz(metin), beklenen, metin);
  }
});

test('bilinmeyen durum potansiyel olur ve metni notta kalir', () => {
  const durumlar = ['Potansiyel', 'Arandı', 'İlgileniyor', 'Teklif verildi', 'Müşteri', 'Olumsuz'];
  const katla = (s) => String(s).normalize('NFC').replace(/İ/g, 'i').replace(/I/g, 'ı').toLowerCase();
  const durumlar_ = [
    ['Arandı', '', { durum: 'Arandı', not: '' }],
    ['  İLGİLENİYOR ', 'x', { durum: 'İlgileniyor', not: 'x' }],
    ['', 'x', { durum: 'Potansiyel', not: 'x' }],
    ['Açık', '', { durum: 'Potansiyel', not: 'İçe aktarılan durum: Açık' }],
    ['Açık', 'Salı ara', { durum: 'Potansiyel', not: 'Salı ara\nİçe aktarılan durum: Açık' }],
    // The same file imported twice does not write the line twice.
    ['Açık', 'Salı ara\nİçe aktarılan durum: Açık', { durum: 'Potansiyel', not: 'Salı ara\nİçe aktarılan durum: Açık' }],
    ['Aranmadı', '', { durum: 'Potansiyel', not: 'İçe aktarılan durum: Aranmadı' }],
  ];
  for (const [durum, not, beklenen] of durumlar_) {
    assert.deepEqual(t.iceAlinanDurum(durum, not, durumlar, katla), beklenen, durum);
  }
});

// The calendar file's rules that a parser forgives; the Python test reads
// the same files with a real parser.
test('ics satirlari crlf ve 75 sekizliye katli', () => {
  const uzun = 'Çarşamba günü Şükrü Bey\'i ara; fiyat, teslim ve ödeme: 3 taksit\\peşin\nsonra tekrar ' +
      'ğüşıöç'.repeat(20);
  const metin = t.icsOlustur([{ anahtar: 'yer:/maps/place/Kuaför Ali', k: aday('2026-12-19', '10:00',
                                { takip_notu: uzun, not: 'not, ikinci; satır' }) }],
                             new Date('2026-12-18T18:13:00Z'));
  assert.ok(metin.endsWith('\r\n'));
  assert.ok(!/[^\r]\n/.test(metin), 'a bare LF');
  const satirlar = metin.slice(0, -2).split('\r\n');
  for (const s of satirlar) assert.ok(Buffer.byteLength(s, 'utf8') <= 75, s);
  // Unfolded, the text is whole and escaped: no character split by a fold.
  const acik = metin.replace(/\r\n /g, '');
  assert.doesNotMatch(acik, /\uFFFD/);
  const aciklama = acik.split('\r\n').find((s) => s.startsWith('DESCRIPTION:'));
  assert.ok(aciklama.includes('Yapılacak: Çarşamba günü Şükrü Bey\'i ara\\; fiyat\\, teslim ve ödeme: 3 taksit\\\\peşin\\nsonra tekrar'));
  assert.ok(aciklama.includes('\\nNot: not\\, ikinci\\; satır'));
  assert.ok(acik.includes('\r\nSUMMARY:Ara: Kuaför Ali (0532 123 45 67)\r\n'));
  assert.ok(acik.includes('\r\nDTSTART;TZID=Europe/Istanbul:20261219T100000\r\nDTEND;TZID=Europe/Istanbul:20261219T103000\r\n'));
  assert.ok(acik.includes('\r\nDTSTAMP:20261218T181300Z\r\n'));
});

test('ics bir takip bir olay saatsizi tum gun', () => {
  const liste = [
    { anahtar: 'a', k: aday('2026-12-19') },
    { anahtar: 'b', k: aday('') },
    { anahtar: 'c', k: aday('2026-12-31', '23:45', { telefon: '-' }) },
  ];
  const acik = t.icsOlustur(liste, new Date()).replace(/\r\n /g, '');
  assert.equal((acik.match(/BEGIN:VEVENT/g) || []).length, 2);
  assert.ok(acik.includes('\r\nDTSTART;VALUE=DATE:20261219\r\nDTEND;VALUE=DATE:20261220\r\n'));
  assert.ok(acik.includes('\r\nDTEND;TZID=Europe/Istanbul:20270101T001500\r\n'));  // past midnight
  assert.ok(acik.includes('\r\nSUMMARY:Ara: Kuaför Ali\r\n'));  // no telephone, no "(-)"
  const uidler = acik.match(/UID:[^\r]*/g);
  assert.equal(new Set(uidler).size, 2);
  // The same lead keeps its event: a second export updates the calendar.
  assert.deepEqual(t.icsOlustur(liste, new Date()).match(/UID:[^\r]*/g), uidler);
});

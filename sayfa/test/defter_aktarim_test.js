// Node tests of defter_aktarim.js: the book's CSV and JSON files and reading them back.
'use strict';

const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { yukle } = require('./yukle');

function aktarim() { return yukle(['metin.js', 'takip.js', 'defter_modeli.js', 'defter_aktarim.js']); }

function aday(degisiklik) {
  return Object.assign({
    sema: 2, firma_adi: 'Kuaför Ali', puan: '-', telefon: '+90 532 123 45 67', mail: '-', durum: 'Arandı',
    link: 'https://www.google.com/maps/place/A', sektor: 'kuaför', il_ilce: 'Kadıköy', not: 'ara;\r\n"yarın"',
    eklenme: '2024-01-01T10:00:00.000Z', degisim: '2024-01-02T10:00:00.000Z',
    takip_tarihi: '', takip_saati: '', takip_notu: '', takip_degisim: '',
  }, degisiklik);
}

describe('defter_aktarim', () => {
  test('defterin csv ve json yedeği okununca aynı adaylar geri gelir', () => {
    const a = aktarim();
    const adaylar = [aday(), aday({ firma_adi: '=HYPERLINK("x")', puan: '-2+3', not: '@', link: '',
      degisim: '2024-01-03T00:00:00.000Z' })];
    adaylar.forEach((k, i) => a.kaydiYerlestir('k' + i, k));
    a.kaydiYerlestir('bozuk', { deger: 42 });
    const enYeniUstte = [adaylar[1], adaylar[0]];
    // The CSV writes the Turkish telephone in national grouping; every
    // other text comes back exactly, the formula guard taken off again.
    const csvdeki = enYeniUstte.map((k) => Object.assign({}, k, { telefon: '0532 123 45 67' }));
    const csv = a.csvAdaylari(a.defterCsv());
    assert.deepEqual(csv, { adaylar: csvdeki, bozuk: 0 });
    const json = a.jsonAdaylari(a.defterJson());
    assert.deepEqual(json, { adaylar: enYeniUstte, bozuk: 0, ham: [{ anahtar: 'bozuk', deger: { deger: 42 } }] });
    assert.deepEqual(a.dosyaAdaylari(' \n' + a.defterJson()).adaylar, enYeniUstte);
    assert.deepEqual(a.dosyaAdaylari(a.defterCsv()).adaylar, csvdeki);
  });

  test('csv sütunları başlık metinleriyle, sırası ve büyük küçük harfi ne olursa olsun bulunur', () => {
    const a = aktarim();
    const r = a.csvAdaylari('TELEFON,firma adı,İl / İlçe\r\n0532,Ali,Kadıköy\r\n\r\n0533,,Fatih\r\n\'=1,"\'=B",\r\n');
    assert.equal(r.bozuk, 0);
    // A row without a name is still a lead when it has a telephone.
    assert.deepEqual(r.adaylar.map((k) => [k.firma_adi, k.telefon, k.il_ilce, k.durum]),
        [['Ali', '0532', 'Kadıköy', 'Potansiyel'], ['', '0533', 'Fatih', 'Potansiyel'], ['=B', '=1', '', 'Potansiyel']]);
    assert.equal(a.csvAdaylari('Firma Adı;Telefon;Harita Bağlantısı\r\n;-;-\r\n').bozuk, 1);
    // A telephone is text as the file has it, never a number.
    assert.deepEqual(a.csvAdaylari('Firma Adı;Telefon\r\nA;05321234567\r\nB;+905551112233\r\nC;\'+90 5\r\n')
        .adaylar.map((k) => k.telefon), ['05321234567', '+905551112233', '+90 5']);
  });

  test('adı olmayan ya da defter yedeği olmayan dosya hatayla reddedilir', () => {
    const a = aktarim();
    assert.throws(() => a.csvAdaylari('Ad;Telefon\r\nAli;1\r\n'), /Firma Adı/);
    assert.throws(() => a.jsonAdaylari('{"bicim": "baska"}'), /defter yedeği değil/);
    assert.throws(() => a.jsonAdaylari('{"adaylar": [1,'), SyntaxError);
    assert.deepEqual(a.csvAdaylari(''), { adaylar: [], bozuk: 0 });
  });

  test('json yedeğinin adayları dizi ya da nesne olabilir, okunamayanların yalnızca anahtarlı ve değerli olanı alınır', () => {
    const a = aktarim();
    assert.deepEqual(a.jsonAdaylari(JSON.stringify([aday(), { firma_adi: '' }, 3])), { adaylar: [aday()], bozuk: 2, ham: [] });
    const r = a.jsonAdaylari(JSON.stringify({
      adaylar: [], okunamayanlar: [{ anahtar: 'x', deger: 1 }, { anahtar: 5, deger: 1 }, null, 'y', { anahtar: 'z' },
        { anahtar: 'n', deger: null }],
    }));
    assert.deepEqual(r.ham, [{ anahtar: 'x', deger: 1 }, { anahtar: 'n', deger: null }]);
    assert.equal(r.bozuk, 4);  // no key, nothing at all, not a record, no value
    // A value that reads as a lead is one.
    const okunur = a.jsonAdaylari(JSON.stringify({ adaylar: [], okunamayanlar: [{ anahtar: 'k', deger: aday() }] }));
    assert.deepEqual(okunur, { adaylar: [aday()], bozuk: 0, ham: [] });
  });

  test('okunamayan kayıt aynı dosyanın okunan adayının ya da kendinden öncekinin anahtarını alamaz', () => {
    const a = aktarim();
    const okunanlar = new Map([['yer:/a', aday()]]);
    const r = a.hamlariSec([{ anahtar: 'yer:/a', deger: 1 }, { anahtar: 'b', deger: 2 }, { anahtar: 'b', deger: 3 },
      { anahtar: 'c', deger: null }], okunanlar);
    assert.deepEqual([...r.hamlar], [['b', 2], ['c', null]]);
    assert.equal(r.atlanan, 2);
  });

  test('dosya metni BOM, geçerli UTF-8 ya da Windows-1254 olarak çözülür', () => {
    const a = aktarim();
    const bayt = (...b) => new Uint8Array(b.flat()).buffer;
    const ascii = (m) => [...m].map((c) => c.charCodeAt(0));
    for (const [girdi, metin, kodlama] of [
      [bayt(0xEF, 0xBB, 0xBF, ascii('Ad'), 0xC4, 0xB1), 'Adı', 'UTF-8'],
      [bayt(ascii('Ad'), 0xC4, 0xB1), 'Adı', 'UTF-8'],
      [bayt(ascii('Ad'), 0xFD, 0x3B, 0xDE, 0xFE, 0xF0, 0xDD), 'Adı;Şşğİ', 'Windows-1254 (Türkçe)'],
      [bayt(0xFF, 0xFE, 0x41, 0x00, 0x31, 0x01), 'Aı', 'UTF-16 LE'],
      [bayt(0xFE, 0xFF, 0x00, 0x41, 0x01, 0x31), 'Aı', 'UTF-16 BE'],
      [bayt(), '', 'UTF-8'],
    ]) {
      assert.deepEqual(a.dosyaMetni(girdi), { metin, kodlama }, metin);
    }
  });

  test('içe aktarma raporu sayıları söyler', () => {
    assert.equal(aktarim().iceAktarmaRaporu({ eklenen: 1, guncellenen: 2, atlanan: 3 }),
        'İçe aktarma bitti: 1 eklendi, 2 güncellendi, 3 atlandı.');
  });
});

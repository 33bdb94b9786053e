// Node tests of defter_aktarim.js: the book's CSV and JSON files and reading them back.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { defteriBosalt } from './yukle.js';
import { dosyaMetni } from '../betik/metin.js';
import { birlestir, defter, kaydiYerlestir } from '../betik/defter_modeli.js';
import * as aktarimi from '../betik/defter_aktarim.js';

// The book's files with an empty book, as each test begins.
function aktarim() {
  defteriBosalt(defter);
  return aktarimi;
}

function aday(degisiklik) {
  return Object.assign({
    sema: 3, firma_adi: 'Kuaför Ali', puan: '-', telefon: '+90 532 123 45 67', mail: '-', durum: 'Arandı',
    link: 'https://www.google.com/maps/place/A', sektor: 'kuaför', il_ilce: 'Kadıköy', not: 'ara;\r\n"yarın"',
    eklenme: '2024-01-01T10:00:00.000Z', degisim: '2024-01-02T10:00:00.000Z',
    takip_tarihi: '', takip_saati: '', takip_notu: '', takip_degisim: '',
    takip_eski_tarihi: '', takip_eski_saati: '', takip_sirasi: 0, gorusmeler: [],
  }, degisiklik);
}

describe('defter_aktarim', () => {
  test('defterin csv ve json yedeği okununca aynı adaylar geri gelir', () => {
    const a = aktarim();
    const adaylar = [aday(), aday({ firma_adi: '=HYPERLINK("x")', puan: '-2+3', not: '@', link: '',
      degisim: '2024-01-03T00:00:00.000Z' })];
    adaylar.forEach((k, i) => kaydiYerlestir('k' + i, k));
    kaydiYerlestir('bozuk', { deger: 42 });
    const enYeniUstte = [adaylar[1], adaylar[0]];
    // The CSV writes the Turkish telephone in national grouping; every
    // other text comes back exactly, the formula guard taken off again.
    const csvdeki = enYeniUstte.map((k) => Object.assign({}, k, { telefon: '0532 123 45 67' }));
    const csv = a.csvAdaylari(a.defterCsv());
    assert.deepEqual(csv, { adaylar: csvdeki, bozuk: 0, gecersiz: 0 });
    const json = a.jsonAdaylari(a.defterJson());
    assert.deepEqual(json, { adaylar: enYeniUstte, bozuk: 0, ham: [{ anahtar: 'bozuk', deger: { deger: 42 } }], gecersiz: 0 });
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
    assert.deepEqual(a.jsonAdaylari(JSON.stringify([aday(), { firma_adi: '' }, 3])), { adaylar: [aday()], bozuk: 2, ham: [], gecersiz: 0 });
    const r = a.jsonAdaylari(JSON.stringify({
      adaylar: [], okunamayanlar: [{ anahtar: 'x', deger: 1 }, { anahtar: 5, deger: 1 }, null, 'y', { anahtar: 'z' },
        { anahtar: 'n', deger: null }],
    }));
    assert.deepEqual(r.ham, [{ anahtar: 'x', deger: 1 }, { anahtar: 'n', deger: null }]);
    assert.equal(r.bozuk, 4);  // no key, nothing at all, not a record, no value
    // A value that reads as a lead is one.
    const okunur = a.jsonAdaylari(JSON.stringify({ adaylar: [], okunamayanlar: [{ anahtar: 'k', deger: aday() }] }));
    assert.deepEqual(okunur, { adaylar: [aday()], bozuk: 0, ham: [], gecersiz: 0 });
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
      assert.deepEqual(dosyaMetni(girdi), { metin, kodlama }, metin);
    }
  });

  test('içe aktarma raporu sayıları ve okunmayan tarihleri söyler', () => {
    assert.equal(aktarim().iceAktarmaRaporu({ eklenen: 1, guncellenen: 2, atlanan: 3 }),
        'İçe aktarma bitti: 1 eklendi, 2 güncellendi, 3 atlandı.');
    assert.equal(aktarim().iceAktarmaRaporu({ eklenen: 1, guncellenen: 0, atlanan: 0, gecersiz: 2 }),
        'İçe aktarma bitti: 1 eklendi, 0 güncellendi, 0 atlandı. 2 geçersiz tarih ya da saat okunmadı.');
  });

  // The book's lead: a note, a search, a follow-up and a call; the file
  // brings a later change of some of it.
  test('dosya taşımadığı alanı silmez, gelecekteki değişim zamanı yeni sayılmaz', () => {
    const a = aktarim();
    const ZAMAN = '2026-12-18T12:00:00.000Z';
    const defterdeki = aday({
      telefon: '0532 123 45 67', not: 'usta sabah', takip_tarihi: '2026-12-20', takip_saati: '10:00',
      takip_notu: 'numune götür', takip_degisim: '2026-12-10T00:00:00.000Z', takip_sirasi: 2,
      gorusmeler: [{ zaman: '2026-12-09T08:00:00.000Z', sonuc: 'Meşgul', not: '' }],
    });
    const korunan = ['not', 'sektor', 'il_ilce', 'takip_tarihi', 'takip_saati', 'takip_notu', 'gorusmeler', 'eklenme'];
    const bir = (dosya) => {
      const r = a.dosyaAdaylari(dosya);
      assert.equal(r.adaylar.length, 1, dosya);
      return birlestir(defterdeki, r.adaylar[0], ZAMAN);
    };
    const eskiBicim = (() => {
      const k = aday({ sema: 1, durum: 'Müşteri', not: 'usta sabah', degisim: '2026-12-12T00:00:00.000Z' });
      for (const al of ['takip_tarihi', 'takip_saati', 'takip_notu', 'takip_degisim', 'takip_eski_tarihi',
                        'takip_eski_saati', 'takip_sirasi', 'gorusmeler']) delete k[al];
      return JSON.stringify({ bicim: 'dorvek-defter', sema: 1, adaylar: [k] });
    })();
    for (const [ad, dosya, durum] of [
      ['az sütunlu csv', '\uFEFF"Firma Adı";"Telefon";"Harita Bağlantısı";"Durum";"Son Değişiklik"\r\n' +
       '"Kuaför Ali";"0532 123 45 67";"https://www.google.com/maps/place/A";"Müşteri";"12.12.2026 10:00"\r\n', 'Müşteri'],
      ['takip sütunsuz eski csv', 'Firma Adı;Telefon;Harita Bağlantısı;Durum;Not;Son Değişiklik\r\n' +
       'Kuaför Ali;0532 123 45 67;https://www.google.com/maps/place/A;Açık;usta sabah;12.12.2026 10:00\r\n', 'Potansiyel'],
      ['ilk biçim json yedeği', eskiBicim, 'Müşteri'],
    ]) {
      const karar = bir(dosya);
      assert.equal(karar.islem, 'guncelle', ad);
      assert.equal(karar.aday.durum, durum, ad);
      for (const al of korunan) {
        if (al === 'not' && durum === 'Potansiyel') continue;
        assert.deepEqual(karar.aday[al], defterdeki[al], ad + ': ' + al);
      }
    }
    // A status of its own keeps its text in the book's note.
    assert.equal(bir('Firma Adı;Telefon;Harita Bağlantısı;Durum;Son Değişiklik\r\n' +
                     'Kuaför Ali;0532 123 45 67;https://www.google.com/maps/place/A;Açık;12.12.2026 10:00\r\n').aday.not,
                 'usta sabah\nİçe aktarılan durum: Açık');

    // Stamped in the future (beyond a few minutes): never newer than the book.
    const gelecek = (degisim, ek) => JSON.stringify([aday(Object.assign({ not: 'ele geçirildi', degisim,
      takip_tarihi: '', takip_degisim: degisim, gorusmeler: [] }, ek))]);
    assert.equal(bir(gelecek('9999-12-31T23:59:59.999Z')).islem, 'atla');  // not even a real year
    assert.equal(bir(gelecek('2026-12-19T12:00:00.000Z')).islem, 'atla');  // a clock a day ahead
    const payli = bir(gelecek('2026-12-18T12:04:00.000Z'));                  // within the clocks' tolerance
    assert.deepEqual([payli.islem, payli.aday.not, payli.aday.takip_tarihi], ['guncelle', 'ele geçirildi', '']);
    const yeni = birlestir(undefined, a.dosyaAdaylari(gelecek('2027-06-01T00:00:00.000Z',
      { eklenme: '2027-06-01T00:00:00.000Z', takip_tarihi: '2027-06-02' })).adaylar[0], ZAMAN);
    assert.deepEqual([yeni.islem, yeni.aday.eklenme, yeni.aday.degisim, yeni.aday.takip_degisim, yeni.aday.takip_tarihi],
                     ['ekle', ZAMAN, ZAMAN, ZAMAN, '2027-06-02']);
    // A lead that the book holds stamped in the future, stored before:
    // an honest later change still wins.
    const bozukZamanli = aday({ not: 'ele geçirilmiş', degisim: '9999-12-31T23:59:59.999Z' });
    const durust = a.dosyaAdaylari(JSON.stringify([aday({ not: 'doğrusu', degisim: '2026-12-17T00:00:00.000Z' })]));
    assert.equal(birlestir(bozukZamanli, durust.adaylar[0], ZAMAN).aday.not, 'doğrusu');
  });

  test('gerçek olmayan tarih ve saat okunmaz, sayılır, dosyanın geri kalanı okunur', () => {
    const a = aktarim();
    const r = a.csvAdaylari('Firma Adı;Eklenme;Son Değişiklik;Takip Tarihi;Takip Saati\r\n' +
                            'A;01.01.0050 10:00;31.02.2026 10:00;31.12.9999;07:05:99\r\n' +
                            'B;18.12.2026 10:00;18.12.2026 11:00;19.12.2026;10:30\r\n');
    assert.equal(r.gecersiz, 4);
    assert.deepEqual(r.adaylar.map((k) => [k.firma_adi, k.eklenme, k.degisim, k.takip_tarihi, k.takip_saati]), [
      ['A', '', '', '', ''],
      ['B', '2026-12-18T07:00:00.000Z', '2026-12-18T08:00:00.000Z', '2026-12-19', '10:30'],
    ]);
    const j = a.jsonAdaylari(JSON.stringify([aday({ degisim: '2026-02-31T10:00', takip_tarihi: '9999-12-31',
      gorusmeler: [{ zaman: '0050-01-01T10:00:00Z', sonuc: 'Meşgul', not: '' }] })]));
    assert.equal(j.gecersiz, 3);
    assert.deepEqual([j.adaylar[0].degisim, j.adaylar[0].takip_tarihi, j.adaylar[0].gorusmeler], ['', '', []]);
  });

  test('büyük dosya parça parça okununca bütün okunanla aynı kayıtları verir', () => {
    const a = aktarim();
    const adaylar = [
      aday({ firma_adi: 'A ]}, "x" \\ [{', not: 'satır\nsatır "," ]', gorusmeler: [{ zaman: '2024-01-02T08:00:00.000Z', sonuc: 'Meşgul', not: '' }] }),
      aday({ firma_adi: 'Ğğ İı Şş', link: '', degisim: '2024-01-03T00:00:00.000Z' }),
      aday({ firma_adi: 'Üç', link: 'https://www.google.com/maps/place/U', degisim: '2024-01-04T00:00:00.000Z' }),
    ];
    adaylar.forEach((k, i) => kaydiYerlestir('k' + i, k));
    kaydiYerlestir('bozuk', { x: [1, 'a]'] });
    const bugunku = a.defterJson();
    const dosyalar = [
      ['bugünkü yedek', bugunku, a.yedekParcalayici],
      ['girintili eski yedek', JSON.stringify(JSON.parse(bugunku), null, 1), a.yedekParcalayici],
      ['dizi olarak adaylar', JSON.stringify(JSON.parse(bugunku).adaylar), a.yedekParcalayici],
      ['csv', a.defterCsv(), a.csvParcalayici],
    ];
    for (const [ad, metin, parcalayici] of dosyalar) {
      const butun = a.dosyaAdaylari(metin);
      for (const boy of [1, 2, 7, 64, metin.length]) {
        const p = parcalayici();
        const okunan = { adaylar: [], ham: [], bozuk: 0 };
        const topla = (r) => { okunan.adaylar.push(...r.adaylar); okunan.ham.push(...(r.ham || [])); okunan.bozuk += r.bozuk; };
        for (let i = 0; i < metin.length; i += boy) topla(p.ekle(metin.slice(i, i + boy)));
        const son = p.bitir();
        if (typeof son === 'object') topla(son); else assert.equal(son, true, ad + ' bitmedi');
        assert.deepEqual(okunan, { adaylar: butun.adaylar, ham: butun.ham || [], bozuk: butun.bozuk }, ad + ' / ' + boy);
      }
    }
    // A file that stops halfway says so; one that is no backup is refused.
    const yarim = a.yedekParcalayici();
    assert.equal(yarim.ekle(bugunku.slice(0, bugunku.length / 2)).adaylar.length > 0, true);
    assert.equal(yarim.bitir(), false);
    const baska = a.yedekParcalayici();
    baska.ekle('{"bicim": "baska", "liste": [1, 2]}');
    assert.throws(() => baska.bitir(), /defter yedeği değil/);
    assert.throws(() => a.csvParcalayici().ekle('Ad;Telefon\r\nAli;1\r\n'), /Firma Adı/);
  });

  test('binlerce kat iç içe kayıt yedeği şişirmez, okunurken alınmaz', () => {
    const a = aktarim();
    let derin = {};
    const kok = derin;
    for (let i = 0; i < 5000; i++) { derin.a = {}; derin = derin.a; }
    kaydiYerlestir('derin', kok);
    kaydiYerlestir('sig', { x: [1, { y: 2 }] });
    kaydiYerlestir('k', aday());
    const yedek = a.defterJson();
    assert.ok(yedek.length < 2000, yedek.length);
    const geri = a.jsonAdaylari(yedek);
    assert.deepEqual(geri.ham, [{ anahtar: 'sig', deger: { x: [1, { y: 2 }] } }]);
    const dosyada = a.jsonAdaylari('{"adaylar":[],"okunamayanlar":[{"anahtar":"d","deger":' + '['.repeat(3000) +
                                   ']'.repeat(3000) + '}]}');
    assert.deepEqual([dosyada.ham, dosyada.bozuk], [[], 1]);
  });
});

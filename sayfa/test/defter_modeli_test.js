// Node tests of defter_modeli.js: lead keys, decoding stored and old records, leads from a file, merging.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { defteriBosalt } from './yukle.js';
import { gorunenAd } from '../betik/metin.js';
import * as modeli from '../betik/defter_modeli.js';

// The model with an empty book, as each test begins.
function model() {
  defteriBosalt(modeli.defter);
  return modeli;
}

const YER = 'https://www.google.com/maps/place/Kuaf%C3%B6r+Ali/@40.99,29.02,17z';

function aday(degisiklik) {
  return Object.assign({
    sema: 3, firma_adi: 'Kuaför Ali', puan: '-', telefon: '0532 123 45 67', mail: '-', durum: 'Arandı',
    link: YER, sektor: 'kuaför', il_ilce: 'Kadıköy', not: 'sabah ara', eklenme: '2024-01-01T10:00:00.000Z',
    degisim: '2024-01-02T10:00:00.000Z',
    takip_tarihi: '', takip_saati: '', takip_notu: '', takip_degisim: '',
    takip_eski_tarihi: '', takip_eski_saati: '', takip_sirasi: 0, gorusmeler: [],
  }, degisiklik);
}

describe('defter_modeli', () => {
  const m = model();

  test('harita bağlantısının biçimleri aynı yerin tek anahtarında birleşir', () => {
    const beklenen = 'yer:/maps/place/Kuaför Ali/@40.99,29.02,17z';
    for (const link of [
      YER,
      YER + '/data=!4m2!3m1!1s0x0:0x1?entry=ttu',
      YER + '?hl=tr',
      YER + '#bolum',
      YER + '/',
      'http://maps.google.com.tr/maps/place/Kuaf%C3%B6r+Ali/@40.99,29.02,17z',
      'HTTPS://www.google.com/maps/place/Kuaf%C3%B6r%20Ali/@40.99,29.02,17z',
    ]) {
      assert.equal(m.anahtarBul({ firma_adi: 'başka ad', telefon: '1', link }), beklenen, link);
    }
  });

  test('bozuk yüzde kodlu bağlantı yazıldığı gibi anahtar olur', () => {
    assert.equal(m.anahtarBul({ link: 'https://www.google.com/maps/place/A%E0%A4%A/x' }), 'yer:/maps/place/A%E0%A4%A/x');
  });

  test('harita bağlantısı yoksa anahtar Türkçe katlanmış ad ve telefonun rakamlarıdır', () => {
    for (const [kayit, beklenen] of [
      [{ firma_adi: ' KUAFÖR ALİ ', telefon: '0532 123 45 67', link: '' }, 'ad:kuaför ali|05321234567'],
      [{ firma_adi: 'kuaför ali', telefon: '(0532) 123-45-67', link: 'https://example.com/maps' }, 'ad:kuaför ali|05321234567'],
      // A Turkish number in any form, as an exported file writes it or not.
      [{ firma_adi: 'kuaför ali', telefon: '+90 532 123 45 67' }, 'ad:kuaför ali|05321234567'],
      [{ firma_adi: 'kuaför ali', telefon: '905321234567' }, 'ad:kuaför ali|05321234567'],
      [{ firma_adi: 'kuaför ali', telefon: '+49 151 2345678' }, 'ad:kuaför ali|491512345678'],
      [{ firma_adi: 'Berber', telefon: '-', link: '-' }, 'ad:berber|'],
      [{ firma_adi: 'Berber' }, 'ad:berber|'],
      [{}, 'ad:|'],
    ]) {
      assert.equal(m.anahtarBul(kayit), beklenen, JSON.stringify(kayit));
    }
    assert.notEqual(m.anahtarBul({ firma_adi: 'Işık' }), m.anahtarBul({ firma_adi: 'isik' }));
  });

  test('saklanan kayıt yalnızca tam ve geçerliyse okunur, fazlası atılır', () => {
    assert.deepEqual(m.kaydiCoz(aday({ fazla: 'x' })), aday());
    // A listing whose label named nobody: a lead all the same, shown as "İsimsiz".
    assert.deepEqual(m.kaydiCoz(aday({ firma_adi: '' })), aday({ firma_adi: '' }));
    assert.equal(gorunenAd(aday({ firma_adi: ' ' })), 'İsimsiz');
    assert.equal(gorunenAd(aday()), 'Kuaför Ali');
    for (const [ad, deger] of [
      ['yok', undefined],
      ['null', null],
      ['metin', 'Kuaför Ali'],
      ['dizi', [aday()]],
      ['alan eksik', (() => { const a = aday(); delete a.not; return a; })()],
      ['sayı alan', aday({ puan: 4.5 })],
      ['geçersiz değişim', aday({ degisim: 'dün' })],
      ['şemasız', aday({ sema: undefined })],
      ['yeni şema', aday({ sema: 4 })],
      ['bozuk görüşme', aday({ gorusmeler: [{ zaman: 'dün', sonuc: 'Meşgul', not: '' }] })],
      ['bilinmeyen sonuç', aday({ gorusmeler: [{ zaman: '2024-01-02T10:00:00.000Z', sonuc: 'Belki', not: '' }] })],
      ['kesirli sıra', aday({ takip_sirasi: 1.5 })],
      ['yükseltmesi olmayan eski şema', aday({ sema: 0 })],
    ]) {
      assert.equal(m.kaydiCoz(deger), null, ad);
    }
  });

  test('eski biçimli kayıt yükseltme adımlarıyla bugünkü biçime getirilir', () => {
    const y = model();
    // A shape of an earlier page: the note was called `aciklama`. The step
    // is the test's own and goes again: the model is one for the whole file.
    y.KAYIT_YUKSELTMELERI[0] = (d) => {
      const k = Object.assign({}, d, { sema: 1, not: d.aciklama });
      delete k.aciklama;
      return k;
    };
    try {
      const eski = aday({ sema: 0, aciklama: 'eski not' });
      delete eski.not;
      assert.deepEqual(y.kaydiCoz(eski), aday({ not: 'eski not' }));
    } finally {
      delete y.KAYIT_YUKSELTMELERI[0];
    }
  });

  test('dosyadan gelen değer metne çevrilir, eksik alan boş, durum Potansiyel, geçersiz tarih boş olur', () => {
    assert.deepEqual(m.dosyadanAday({ firma_adi: 'Ali', puan: 4.5, telefon: null, durum: '', degisim: '2024-01-02T13:00:00+03:00',
                                      eklenme: 'dün', betik: '<script>' }), {
      sema: 3, firma_adi: 'Ali', puan: '4.5', telefon: '', mail: '', durum: 'Potansiyel', link: '', sektor: '', il_ilce: '',
      not: '', eklenme: '', degisim: '2024-01-02T10:00:00.000Z',
      takip_tarihi: '', takip_saati: '', takip_notu: '', takip_degisim: '',
      takip_eski_tarihi: '', takip_eski_saati: '', takip_sirasi: 0, gorusmeler: [],
    });
    assert.equal(m.dosyadanAday({ firma_adi: 7 }).firma_adi, '7');
    // Without a name a row is a lead only when a telephone or a map link says which business it is.
    assert.equal(m.dosyadanAday({ telefon: '0532 123 45 67' }).telefon, '0532 123 45 67');
    assert.equal(m.dosyadanAday({ link: 'https://www.google.com/maps/place/X' }).firma_adi, '');
    for (const deger of [null, 'Ali', 5, { firma_adi: '  ' }, { firma_adi: true }, { firma_adi: '', telefon: '-', link: '-' }]) {
      assert.equal(m.dosyadanAday(deger), null, JSON.stringify(deger));
    }
  });

  test('birleştirmede yeni aday eklenir, sonra değişen günceller, eskisi, aynı zamanlısı ve bozuk olanın yeri atlanır', () => {
    const ZAMAN = '2024-06-01T00:00:00.000Z';
    const tablo = [
      ['defterde yok', undefined, aday(), 'ekle', aday()],
      ['defterde yok, tarihsiz', undefined, aday({ eklenme: '', degisim: '' }), 'ekle', aday({ eklenme: ZAMAN, degisim: ZAMAN })],
      ['defterde yok, eklenme var değişim yok', undefined, aday({ degisim: '' }), 'ekle',
       aday({ degisim: '2024-01-01T10:00:00.000Z' })],
      ['dosyadaki sonra değişmiş', aday(), aday({ not: 'yeni', degisim: '2024-01-03T00:00:00.000Z' }), 'guncelle',
       aday({ not: 'yeni', degisim: '2024-01-03T00:00:00.000Z' })],
      ['dosyadakinin eklenmesi yok', aday(), aday({ eklenme: '', degisim: '2024-01-03T00:00:00.000Z' }), 'guncelle',
       aday({ degisim: '2024-01-03T00:00:00.000Z' })],
      ['dosyadaki daha eski', aday(), aday({ not: 'eski', degisim: '2024-01-01T00:00:00.000Z' }), 'atla'],
      ['aynı zaman', aday(), aday({ not: 'başka' }), 'atla'],
      ['dosyadakinin zamanı yok', aday(), aday({ degisim: '' }), 'atla'],
      ['defterdeki okunamıyor', { bozuk: true }, aday({ degisim: '2030-01-01T00:00:00.000Z' }), 'atla'],
    ];
    for (const [ad, varOlan, gelen, islem, sonuc] of tablo) {
      const karar = m.birlestir(varOlan, Object.assign({}, gelen), ZAMAN);
      assert.equal(karar.islem, islem, ad);
      assert.deepEqual(karar.aday, sonuc, ad);
    }
  });

  test('dosyadaki aynı adayın kopyalarından sonra değişeni kalır, eşit zamanda ilki', () => {
    const ilk = aday({ not: 'ilk' });
    const sonraki = aday({ not: 'sonraki', degisim: '2024-02-01T00:00:00.000Z' });
    const esit = aday({ not: 'eşit', degisim: sonraki.degisim });
    const baska = aday({ firma_adi: 'Berber', link: '' });
    const t = m.tekillestir([ilk, sonraki, esit, baska, aday({ not: 'eski', degisim: '2023-01-01T00:00:00.000Z' })]);
    assert.equal(t.atlanan, 2);
    assert.deepEqual([...t.adaylar.values()].map((a) => a.not), ['sonraki', 'sabah ara']);
    assert.deepEqual([...t.adaylar.keys()], [m.anahtarBul(ilk), m.anahtarBul(baska)]);
  });

  test('bellekteki defter okunamayan değeri ayrı tutar, süzgeç Türkçe katlar ve en son değişen üstte sıralar', () => {
    const d = model();
    d.kaydiYerlestir('a', aday({ firma_adi: 'İpek Kuaför', degisim: '2024-01-01T00:00:00.000Z', durum: 'Müşteri' }));
    d.kaydiYerlestir('b', aday({ firma_adi: 'Berber', telefon: '0216 111 22 33', degisim: '2024-03-01T00:00:00.000Z' }));
    d.kaydiYerlestir('c', { bozuk: 1 });
    d.kaydiYerlestir(7, aday());  // a key that is not text cannot be one of ours
    assert.deepEqual([...d.defter.bozuklar.keys()], ['c', 7]);
    assert.deepEqual(d.siraliAdaylar().map((g) => g.anahtar), ['b', 'a']);
    assert.deepEqual(d.suzulmus('ipek', '').map((g) => g.anahtar), ['a']);
    assert.deepEqual(d.suzulmus('  İPEK ', 'Müşteri').map((g) => g.anahtar), ['a']);
    assert.deepEqual(d.suzulmus('02161112233', '').map((g) => g.anahtar), ['b']);
    assert.deepEqual(d.suzulmus('', 'Arandı').map((g) => g.anahtar), ['b']);
    d.defter.kaydedilmemis.set('b', { durum: 'Olumsuz' });
    assert.deepEqual(d.suzulmus('', 'Olumsuz').map((g) => g.anahtar), ['b']);
    assert.deepEqual(d.durumSayilari(), { 'Potansiyel': 0, 'Arandı': 0, 'İlgileniyor': 0, 'Teklif verildi': 0, 'Müşteri': 1, 'Olumsuz': 1 });
    d.kaydiYerlestir('a', undefined);
    assert.deepEqual(d.siraliAdaylar().map((g) => g.anahtar), ['b']);
  });

  test('yeni zaman bir sekmede hep öncekinden sonradır', () => {
    const z = [m.simdi(), m.simdi(), m.simdi()];
    assert.ok(z[0] < z[1] && z[1] < z[2], z.join(' '));
  });
});

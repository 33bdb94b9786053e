// Node tests of metin.js: Turkish folding, telephone forms, the formula guard, CSV and TSV, file names.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { URL } from 'node:url';
import * as m from '../betik/metin.js';

describe('metin', () => {
  test('katla Türkçe büyük harfleri ve birleşik işaretleri Türkçe kurala göre katlar', () => {
    for (const [girdi, beklenen] of [
      ['İSTANBUL', 'istanbul'],
      ['IĞDIR', 'ığdır'],
      ['ılık', 'ılık'],
      ['inci', 'inci'],
      ['ÇAĞRI ŞÖLEN ÜZÜM', 'çağrı şölen üzüm'],
      ['Hâlâ KÂĞIT', 'hâlâ kâğıt'],
      ['I\u0307stanbul', 'istanbul'],  // I with a combining dot is İ
      ['ha\u0302la\u0302', 'hâlâ'],  // a decomposed â is the composed one
      ['KUAFÖR ALİ', 'kuaför ali'],
    ]) {
      assert.equal(m.katla(girdi), beklenen, girdi);
    }
    assert.equal(m.katla('istanbul'), m.katla('İstanbul'));
    assert.notEqual(m.katla('ISPARTA'), m.katla('isparta'));  // I is ı, never i
  });

  test('telefon bağlantısı rakamları ve baştaki artıyı tutar, üç rakamdan azı numara değildir', () => {
    for (const [girdi, beklenen] of [
      ['0532 123 45 67', '05321234567'],
      ['+90 (532) 123-45-67', '+905321234567'],
      ['  +1 555  ', '+1555'],
      ['0212/555.00.00', '02125550000'],
      ['12', ''],
      ['Telefon yok', ''],
      ['', ''],
    ]) {
      assert.equal(m.telefonNumarasi(girdi), beklenen, girdi);
    }
  });

  test('formül korunması işaretle, sekmeyle ya da satır başıyla başlayan her hücreye kesme koyar, yalnız tireyi bırakır', () => {
    for (const [girdi, beklenen] of [
      ['=HYPERLINK("x")', '\'=HYPERLINK("x")'],
      ['@SUM(A1)', '\'@SUM(A1)'],
      ['+A1', '\'+A1'],
      ['-A1', '\'-A1'],
      ['\t=1+1', '\'\t=1+1'],
      ['\r=1+1', '\'\r=1+1'],
      ['\'zaten', '\'\'zaten'],
      // A digit or a blank after the sign is a formula all the same.
      ['-2+3+cmd|\' /C calc\'!A0', '\'-2+3+cmd|\' /C calc\'!A0'],
      ['+1+1', '\'+1+1'],
      ['+90 532 123 45 67', '\'+90 532 123 45 67'],
      ['-5', '\'-5'],
      ['- 5', '\'- 5'],
      ['+', '\'+'],
      ['\'-', '\'\'-'],
      ['-', '-'],
      ['a=b', 'a=b'],
      ['0532 123 45 67', '0532 123 45 67'],
      ['', ''],
    ]) {
      assert.equal(m.hucreyiKoru(girdi), beklenen, JSON.stringify(girdi));
      assert.equal(m.hucreyiCoz(m.hucreyiKoru(girdi)), girdi, JSON.stringify(girdi));
    }
    assert.equal(m.hucreyiKoru(undefined), '');
    assert.equal(m.hucreyiKoru(null), '');
    assert.equal(m.hucreyiKoru(42), '42');
  });

  // One reading of the Turkish prefix behind every form: the shown and
  // exported text, the WhatsApp number and the lead's key must agree.
  test('Türk telefonu her biçimde ulusal gruplamayla gösterilir ve WhatsApp bulur, başkası bulunduğu gibi kalır', () => {
    for (const [girdi, bicim, whatsapp] of [
      ['05321234567', '0532 123 45 67', '905321234567'],
      ['0532 123 45 67', '0532 123 45 67', '905321234567'],
      ['+905321234567', '0532 123 45 67', '905321234567'],
      ['+90 532 123 45 67', '0532 123 45 67', '905321234567'],
      ['+ 90 216 123 45 67', '0216 123 45 67', ''],
      ['+90 (532) 000-00-00', '0532 000 00 00', '905320000000'],
      ['0532-123-45-67', '0532 123 45 67', '905321234567'],
      ['0532.123.45.67', '0532 123 45 67', '905321234567'],
      ['(0216) 123 45 67', '0216 123 45 67', ''],
      ['0212/555.00.00', '0212 555 00 00', ''],
      ['0090 532 123 45 67', '0532 123 45 67', '905321234567'],
      ['905551112233', '0555 111 22 33', '905551112233'],
      ['90 216 123 45 67', '0216 123 45 67', ''],
      ['02161234567', '0216 123 45 67', ''],
      ['\u00A00216\u202F123 45\t67 ', '0216 123 45 67', ''],
      ['4440444', '444 0 444', ''],
      ['444 04 44', '444 0 444', ''],
      // Ten bare digits: a mobile gets its WhatsApp link, the text stays.
      ['532 123 45 67', '532 123 45 67', '905321234567'],
      ['5321234567', '5321234567', '905321234567'],
      // Not Turkish: another country, a wrong count of digits, more words.
      ['13812345678', '13812345678', ''],
      ['+44 20 7946 0000', '+44 20 7946 0000', ''],
      ['+49 151 2345678', '+49 151 2345678', ''],
      ['+1 532 123 4567', '+1 532 123 4567', ''],
      ['0532 123 45 6', '0532 123 45 6', ''],
      ['+90 532 123 45 678', '+90 532 123 45 678', ''],
      ['0012 345 67 89', '0012 345 67 89', ''],
      ['0532 123 45 67 dahili 2', '0532 123 45 67 dahili 2', ''],
      ['4441234 dahili 5', '4441234 dahili 5', ''],
      ['+4440444', '+4440444', ''],
      ['05+32 123 45 67', '05+32 123 45 67', ''],
      ['-', '-', ''],
      ['', '', ''],
    ]) {
      assert.equal(m.telefonuBicimle(girdi), bicim, JSON.stringify(girdi));
      assert.equal(m.whatsappNumarasi(girdi), whatsapp, JSON.stringify(girdi));
    }
    // Only the telephone column is written so.
    assert.equal(m.disaAktarilan('telefon', '+905321234567'), '0532 123 45 67');
    assert.equal(m.disaAktarilan('not', '+905321234567'), '+905321234567');
  });

  test('csv BOM ile başlar, her alanı tırnaklar, noktalı virgülle ayırır ve CRLF ile biter', () => {
    assert.equal(m.csvOlustur([['Ad', 'Not'], ['a;b', 'dedi ki "selam"'], ['=1', '-']]),
        '\uFEFF"Ad";"Not"\r\n"a;b";"dedi ki ""selam"""\r\n"\'=1";"-"\r\n');
  });

  test('csv yazılıp okununca her hücre aynen geri gelir', () => {
    const tablo = [
      ['Firma Adı', 'Not'],
      ['Kuaför; Ali', 'satır\r\nsonu ve "tırnak"'],
      ['=2+2', '\'baştaki kesme'],
      ['@x', ''],
      ['+90 532 123 45 67', '-'],
      ['-2+3', '\'-'],
    ];
    const okunan = m.csvCoz(m.csvOlustur(tablo)).map((s) => s.map(m.hucreyiCoz));
    assert.deepEqual(okunan, tablo);
  });

  test('csv okuyucu virgüllü başlığı, yalnız LF satır sonunu ve sondaki boş satırı tanır', () => {
    assert.deepEqual(m.csvCoz('Firma Adı,Telefon\nAli,"0532, 1"\n'), [['Firma Adı', 'Telefon'], ['Ali', '0532, 1']]);
    assert.deepEqual(m.csvCoz('\uFEFF"a";"b"\r\n"c";""'), [['a', 'b'], ['c', '']]);
    assert.deepEqual(m.csvCoz('a;b,c\r\n'), [['a', 'b,c']]);
    assert.deepEqual(m.csvCoz(''), []);
  });

  test('tsv hücre içindeki sekme ve satır sonunu boşluk yapar, tırnaklıyı tırnaklar, formülü korur', () => {
    assert.equal(m.tsvOlustur([['a\tb', 'c\r\nd'], ['"x"', '=1'], ['+90 5', '']]),
        'a b\tc d\r\n"""x"""\t\'=1\r\n\'+90 5\t\r\n');
  });

  test('dosya adı Windows\'un yasakladığı karakterleri ve sondaki nokta ile boşluğu atar', () => {
    for (const [parcalar, beklenen] of [
      [['dorvek', 'kuaför', 'Kadıköy/İstanbul', '2024-01-02'], 'dorvek_kuaför_Kadıköy_İstanbul_2024-01-02.csv'],
      [['a:b*c?"d"<e>|f\\g'], 'a_b_c__d__e__f_g.csv'],
      [['dorvek', null, '', 'x. . '], 'dorvek_x.csv'],
      [['çok   boşluk\tve\nsatır'], 'çok boşluk_ve_satır.csv'],  // control characters are not allowed either
      [[], 'dorvek.csv'],
      [['...'], 'dorvek.csv'],
    ]) {
      assert.equal(m.dosyaAdi(parcalar, 'csv'), beklenen, JSON.stringify(parcalar));
    }
    assert.equal(m.dosyaAdi(['x'.repeat(300)], 'json'), 'x'.repeat(150) + '.json');
  });

  // The program's own rule (adres::harita_linki_mi) is held to the same table.
  test('harita bağlantısı yalnızca Google sunucusundaki https adresidir', () => {
    const durumlar = JSON.parse(fs.readFileSync(new URL('../../testdata/harita_linkleri.json', import.meta.url), 'utf8'));
    assert.ok(durumlar.length > 20);
    for (const d of durumlar) assert.equal(m.haritaLinkiMi(d.adres), d.harita_linki, d.adres);
    for (const girdi of [undefined, null, 42]) assert.equal(m.haritaLinkiMi(girdi), false, String(girdi));
  });
});

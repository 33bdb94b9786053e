// Node tests of what the page takes from the program: the columns and timings as the program writes them, and the
// page's scripts (as the other Node tests load them) built on those very columns.
'use strict';

const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { yukle, sayfaVerisi, programinVerisi } = require('./yukle');

const program = JSON.parse(programinVerisi());

describe('sayfa verisi', () => {
  test('sayfa_verisi.js programın sütunlarını ve sürelerini okur', () => {
    const v = sayfaVerisi();
    assert.deepEqual(v.ALANLAR, program.alanlar);
    assert.deepEqual(v.BASLIKLAR, program.dosya_basliklari);
    assert.equal(v.SABIT_BEKLEME_SN * 1000, program.ilk_bekleme_ms);
    assert.equal(v.ILAN_BASINA_SN * 1000, program.tiklama_beklemesi_ms);
    assert.equal(v.EN_COK_ILAN, program.en_cok_ilan);
    assert.equal(new Set(v.ALANLAR).size, v.ALANLAR.length);
    assert.equal(v.BASLIKLAR.length, v.ALANLAR.length);
  });

  // The lead book's record and its file begin with the program's columns and add the book's own after them; a column
  // list in the tests that is not the program's, or a program column that takes a name the book already uses, shows here.
  test('defterin kaydı ve dosyası programın sütunlarıyla başlar, kendi sütunları onlarla çakışmaz', () => {
    const m = yukle(['metin.js', 'takip.js', 'defter_modeli.js', 'defter_aktarim.js']);
    const n = program.alanlar.length;
    assert.deepEqual(m.METIN_ALANLARI.slice(0, n), program.alanlar);
    assert.deepEqual(m.DEFTER_SUTUNLARI.slice(0, n), program.alanlar);
    assert.deepEqual(m.DEFTER_BASLIKLARI.slice(0, n), program.dosya_basliklari);
    for (const liste of [m.METIN_ALANLARI, m.DEFTER_SUTUNLARI, m.DEFTER_BASLIKLARI]) {
      assert.equal(new Set(liste).size, liste.length, liste.join(', '));
    }
  });

  // The book's key, its view and its import name these fields and this header themselves.
  test('sayfanın adıyla andığı alanlar programın sütunlarındadır', () => {
    for (const alan of ['firma_adi', 'telefon', 'link']) assert.ok(program.alanlar.includes(alan), alan);
    assert.equal(program.dosya_basliklari[program.alanlar.indexOf('firma_adi')], 'Firma Adı');
  });

  test('başka bir sütun listesi sayfaya ulaşırsa defter onu izler', () => {
    const baska = JSON.stringify({ ...program, alanlar: ['ad', ...program.alanlar.slice(1)] });
    const m = yukle(['metin.js', 'takip.js', 'defter_modeli.js'], sayfaVerisi(baska));
    assert.equal(m.METIN_ALANLARI[0], 'ad');
  });
});

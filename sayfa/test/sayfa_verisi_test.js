// Node tests of what the page takes from the program: the columns and timings as the program writes them, and the
// page's scripts (as the other Node tests load them) built on those very columns.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import process from 'node:process';
import { URL } from 'node:url';
import { programinVerisi } from './yukle.js';
import * as v from '../betik/sayfa_verisi.js';
import { METIN_ALANLARI } from '../betik/defter_modeli.js';
import { DEFTER_BASLIKLARI, DEFTER_SUTUNLARI } from '../betik/defter_aktarim.js';

const program = JSON.parse(programinVerisi());

describe('sayfa verisi', () => {
  test('sayfa_verisi.js programın sütunlarını ve sürelerini okur', () => {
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
    const m = { METIN_ALANLARI, DEFTER_SUTUNLARI, DEFTER_BASLIKLARI };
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
    // A page of its own: a module reads the page's data once, as it loads.
    const klasor = fs.mkdtempSync(path.join(os.tmpdir(), 'sayfa-verisi-'));
    try {
      const dosya = path.join(klasor, 'sayfa_verisi.json');
      fs.writeFileSync(dosya, JSON.stringify({ ...program, alanlar: ['ad', ...program.alanlar.slice(1)] }));
      const betik = `await import(${JSON.stringify(new URL('./yukle.js', import.meta.url).href)});
        const m = await import(${JSON.stringify(new URL('../betik/defter_modeli.js', import.meta.url).href)});
        process.stdout.write(JSON.stringify(m.METIN_ALANLARI));`;
      const alanlar = JSON.parse(execFileSync(process.execPath, ['--input-type=module', '-e', betik],
        { env: { ...process.env, DORVEK_SAYFA_VERISI: dosya }, encoding: 'utf8' }));
      assert.equal(alanlar[0], 'ad');
      assert.deepEqual(alanlar.slice(1, program.alanlar.length), program.alanlar.slice(1));
    } finally {
      fs.rmSync(klasor, { recursive: true, force: true });
    }
  });
});

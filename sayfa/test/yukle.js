// What a Node test of the page's modules needs of the page: the program's page data, where sayfa_verisi.js reads it.

import fs from 'node:fs';
import process from 'node:process';

// What the program gives the page (app::ic::sayfa_verisi), as the build wrote
// it for these tests: the file named by DORVEK_SAYFA_VERISI (CTest sets it).
// A test run without it fails here, never on a copy of the columns.
export function programinVerisi() {
  const dosya = process.env.DORVEK_SAYFA_VERISI;
  if (!dosya) throw new Error('DORVEK_SAYFA_VERISI yok: programın sayfa verisi dosyası (BUILD/sayfa_verisi.json)');
  return fs.readFileSync(dosya, 'utf8').trim();
}

// The document holds the data in a meta element, as the template writes it.
// A test imports this file before the page's modules, which read it as
// they load.
const veri = programinVerisi();
globalThis.document = {
  querySelector: (secici) => (secici === 'meta[name="dorvek-verisi"]' ? { content: veri } : null),
};

// The book the model keeps for the tab, emptied, so that a test begins
// from an empty book.
export function defteriBosalt(defter) {
  for (const v of Object.values(defter)) if (v instanceof Map) v.clear();
  defter.sirali = null;
}

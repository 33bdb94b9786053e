// Loads some of the page's script files for a Node test, as the page runs them: one after the other in one scope.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const process = require('node:process');

// What the program gives the page (app::ic::sayfa_verisi), as the build wrote
// it for these tests: the file named by DORVEK_SAYFA_VERISI (CTest sets it).
// A test run without it fails here, never on a copy of the columns.
function programinVerisi() {
  const dosya = process.env.DORVEK_SAYFA_VERISI;
  if (!dosya) throw new Error('DORVEK_SAYFA_VERISI yok: programın sayfa verisi dosyası (BUILD/sayfa_verisi.json)');
  return fs.readFileSync(dosya, 'utf8').trim();
}

// Runs `dosyalar` (names in sayfa/betik/) in strict mode inside one fresh
// function, with `genel` as the names the page's earlier files would have
// declared, and returns every top-level function and variable they
// declare. Each call starts from nothing: no state is shared between loads.
function yukleGenelle(dosyalar, genel) {
  const kod = dosyalar.map((d) => fs.readFileSync(path.join(__dirname, '..', 'betik', d), 'utf8')).join('\n');
  const adlar = [...kod.matchAll(/^(?:function|var) ([A-Za-z_$][\w$]*)/gm)].map((m) => m[1]);
  const govde = `'use strict';\n${kod}\nreturn { ${[...new Set(adlar)].join(', ')} };`;
  // eslint-disable-next-line no-new-func -- the page's own files, read from the tree
  return new Function(...Object.keys(genel), govde)(...Object.values(genel));
}

// The names sayfa_verisi.js declares, read by that file itself from a
// document whose meta element holds `veri` (the program's, unless given),
// as the template holds it.
function sayfaVerisi(veri = programinVerisi()) {
  const belge = { querySelector: (secici) => (secici === 'meta[name="dorvek-verisi"]' ? { content: veri } : null) };
  return yukleGenelle(['sayfa_verisi.js'], { document: belge });
}

// `dosyalar` after sayfa_verisi.js, as on the page.
function yukle(dosyalar, genel = sayfaVerisi()) {
  return yukleGenelle(dosyalar, genel);
}

module.exports = { yukle, sayfaVerisi, programinVerisi };

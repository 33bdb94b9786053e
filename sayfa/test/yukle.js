// Loads some of the page's script files for a Node test, as the page runs them: one after the other in one scope.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

// The columns as the program gives them to the page (FIRMA_SUTUNLARI in
// scraper/scraper.hpp), in place of sayfa_verisi.js, which reads them from
// the page.
const SAYFA_VERISI = {
  ALANLAR: ['firma_adi', 'puan', 'telefon', 'mail', 'durum', 'link'],
  BASLIKLAR: ['Firma Adı', 'Puan', 'Telefon', 'E-posta', 'Durum', 'Harita Bağlantısı'],
};

// Runs `dosyalar` (names in sayfa/betik/) in strict mode inside one fresh
// function, with `genel` as the names the page's earlier files would have
// declared, and returns every top-level function and variable they
// declare. Each call starts from nothing: no state is shared between loads.
function yukle(dosyalar, genel = SAYFA_VERISI) {
  const kod = dosyalar.map((d) => fs.readFileSync(path.join(__dirname, '..', 'betik', d), 'utf8')).join('\n');
  const adlar = [...kod.matchAll(/^(?:function|var) ([A-Za-z_$][\w$]*)/gm)].map((m) => m[1]);
  const govde = `'use strict';\n${kod}\nreturn { ${[...new Set(adlar)].join(', ')} };`;
  // eslint-disable-next-line no-new-func -- the page's own files, read from the tree
  return new Function(...Object.keys(genel), govde)(...Object.values(genel));
}

module.exports = { yukle, SAYFA_VERISI };

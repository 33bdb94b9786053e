// Loads page script files into one function as the page's assembly does, and hands back what they declare.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

module.exports = function yukle(...dosyalar) {
  const metin = dosyalar.map((d) => fs.readFileSync(path.join(__dirname, '..', 'betik', d), 'utf8')).join('\n');
  const adlar = [...metin.matchAll(/^(?:function|var)\s+([A-Za-z_$][\w$]*)/gm)].map((m) => m[1]);
  return new Function("'use strict';\n" + metin + '\nreturn { ' + [...new Set(adlar)].join(', ') + ' };')();
};

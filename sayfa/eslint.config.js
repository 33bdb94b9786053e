// ESLint for the page's scripts (scripts/lint-page): each file a module that imports what it uses, no cycle between files.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import js from '@eslint/js';

// What of the browser each file may touch; a file not named here touches
// none of it. The model, the book's files and the text rules know no
// browser at all (the text rules decode a file's bytes with TextDecoder,
// which Node has too); the store knows the database and the channel
// between tabs, never the document; the views and the wiring are the page.
const TARAYICI = ['window', 'document', 'navigator', 'URL', 'Blob', 'performance', 'fetch'];
const IZINLER = {
  'sayfa_verisi.js': ['document'],
  'metin.js': ['TextDecoder'],
  'defter_deposu.js': ['indexedDB', 'IDBKeyRange', 'DOMException', 'BroadcastChannel'],
  'yardimcilar.js': TARAYICI,
  'arama.js': TARAYICI,
  'sonuclar.js': TARAYICI,
  'gorusme_gorunumu.js': TARAYICI,
  'takip_gorunumu.js': TARAYICI,
  'yedek_gorunumu.js': TARAYICI,
  'defter_gorunumu.js': TARAYICI,
  'baglanti.js': TARAYICI,
  'ekip_isaretleri.js': TARAYICI,
  'ekip_adaylari.js': TARAYICI,
  'ekip_catismalari.js': TARAYICI,
  'ekip_baglanti.js': TARAYICI,
  'ekip_gorunumu.js': TARAYICI,
  // The team's sync: the tab's own (its lock, the channel between tabs, its
  // timers, whether it is online), never the document. The team's model and
  // PouchDB's set-up know no browser.
  'ekip_esitleme.js': ['navigator', 'BroadcastChannel', 'setTimeout', 'clearTimeout', 'addEventListener',
    'removeEventListener', 'location', 'URL'],
};

// The files a module imports from the tree (`./x.js`), read from its text.
const YEREL_ICE_AKTARMA = /^\s*(?:import|export)\b[^'";]*?\bfrom\s*['"](\.{1,2}\/[^'"]+)['"]|^\s*import\s*['"](\.{1,2}\/[^'"]+)['"]/gm;
function yerelleri(dosya) {
  let kod;
  try { kod = fs.readFileSync(dosya, 'utf8'); } catch { return []; }
  return [...kod.matchAll(YEREL_ICE_AKTARMA)].map((m) => path.resolve(path.dirname(dosya), m[1] || m[2]));
}

// A cycle between files: the import names a file that, along its own
// imports, comes back to this one. The page's files run in the order of
// their imports, so a cycle leaves one of them using what is not made yet.
const donguYok = {
  meta: { type: 'problem', schema: [], messages: { dongu: 'A ring of imports between files: {{yol}}' } },
  create(context) {
    const bu = path.resolve(context.filename);
    function yolBul(bas) {
      const gorulen = new Set();
      const ara = (d, yol) => {
        if (d === bu) return yol;
        if (gorulen.has(d)) return null;
        gorulen.add(d);
        for (const s of yerelleri(d)) {
          const bulunan = ara(s, [...yol, s]);
          if (bulunan) return bulunan;
        }
        return null;
      };
      return ara(bas, [bas]);
    }
    function denetle(dugum) {
      if (!dugum.source || !/^\.{1,2}\//.test(dugum.source.value)) return;
      const yol = yolBul(path.resolve(path.dirname(bu), dugum.source.value));
      if (yol) {
        const ad = (d) => path.relative(path.dirname(bu), d) || path.basename(d);
        context.report({ node: dugum, messageId: 'dongu', data: { yol: [bu, ...yol].map(ad).join(' → ') } });
      }
    }
    return { ImportDeclaration: denetle, ExportNamedDeclaration: denetle, ExportAllDeclaration: denetle };
  },
};

const ortak = {
  ...js.configs.recommended.rules,
  'eqeqeq': 'error',
  'no-restricted-syntax': ['error',
    {
      selector: "AssignmentExpression[left.property.name=/^(innerHTML|outerHTML)$/][right.type!='Literal']",
      message: 'Markup from data: build elements and set textContent.',
    },
    { selector: "CallExpression[callee.property.name='insertAdjacentHTML']", message: 'Markup from data: build elements.' },
    { selector: "CallExpression[callee.object.name='document'][callee.property.name=/^write(ln)?$/]",
      message: 'Markup from data: build elements.' },
  ],
  'no-implied-eval': 'error',
  'no-new-func': 'error',
  'no-unused-vars': ['error', { vars: 'all', caughtErrors: 'none' }],
};
const modul = (globals) => ({ ecmaVersion: 2022, sourceType: 'module', globals });
const salt = (adlar) => Object.fromEntries(adlar.map((a) => [a, 'readonly']));

const burasi = path.dirname(fileURLToPath(import.meta.url));
const betikler = fs.readdirSync(path.join(burasi, 'betik')).filter((d) => d.endsWith('.js'));
const sayfaninkiler = betikler.filter((d) => IZINLER[d] === TARAYICI);

export default [
  { ignores: ['node_modules/**'] },
  {
    files: ['betik/**/*.js', 'deneme_kancasi.js'],
    plugins: { sayfa: { rules: { 'dongu-yok': donguYok } } },
    languageOptions: modul({}),
    rules: { ...ortak, 'sayfa/dongu-yok': 'error' },
  },
  ...betikler.filter((d) => d in IZINLER).map((d) => ({
    files: [`betik/${d}`],
    languageOptions: modul(salt(IZINLER[d])),
  })),
  // A file that knows no page imports none of the page's files either.
  ...betikler.filter((d) => IZINLER[d] !== TARAYICI).map((d) => ({
    files: [`betik/${d}`],
    rules: {
      'no-restricted-imports': ['error', {
        paths: sayfaninkiler.map((s) => ({ name: `./${s}`, message: 'A file that knows no page imports none of its files.' })),
      }],
    },
  })),
  { files: ['deneme_kancasi.js'], languageOptions: modul(salt(['window'])) },
  {
    files: ['test/**/*.js', 'test/**/*.mjs', 'eslint.config.js', 'stylelint.config.js'],
    languageOptions: modul(salt(['setTimeout'])),
    rules: ortak,
  },
];

// ESLint for the page's scripts (scripts/lint-page): each file may use only what the files before it declare.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const js = require('@eslint/js');

const betik = (d) => fs.readFileSync(path.join(__dirname, 'betik', d), 'utf8');
const sira = fs.readFileSync(path.join(__dirname, 'betikler.txt'), 'utf8').split('\n')
  .map((s) => s.trim()).filter((s) => s && !s.startsWith('#'));
// The page runs the files one after the other in one scope: what one
// declares at its top level is the next files' to use.
const bildirdikleri = (kod) => [...kod.matchAll(/^(?:function|var) ([A-Za-z_$][\w$]*)/gm)].map((m) => m[1]);

// What of the browser each file may touch. The model, the book's files and
// the text rules know no browser at all (the text rules decode a file's
// bytes with TextDecoder, which Node has too); the store knows the database
// and the channel between tabs, never the document.
const TARAYICI = ['window', 'document', 'navigator', 'URL', 'Blob', 'performance', 'fetch'];
const IZINLER = {
  'sayfa_verisi.js': ['document'],
  'metin.js': ['TextDecoder'],
  'takip.js': [],
  'yedek.js': [],
  'defter_modeli.js': [],
  'defter_aktarim.js': [],
  'defter_deposu.js': ['indexedDB', 'DOMException', 'BroadcastChannel'],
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
};

const oncekiler = [];
const dosyalar = sira.map((d) => {
  const kod = betik(d);
  const kendi = bildirdikleri(kod);
  const sonrakiler = sira.slice(sira.indexOf(d) + 1).map(betik).concat(betik('../deneme_kancasi.js')).join('\n');
  // A top-level name that no later file uses must be used in its own.
  const disaridanKullanilan = kendi.filter((a) => new RegExp(`\\b${a.replace(/\$/g, '\\$')}\\b`).test(sonrakiler));
  const genel = {};
  for (const a of oncekiler) genel[a] = 'readonly';
  for (const a of (d in IZINLER ? IZINLER[d] : TARAYICI)) genel[a] = 'readonly';
  oncekiler.push(...kendi);
  return {
    files: [`betik/${d}`],
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: genel },
    rules: {
      ...ortak,
      'no-unused-vars': ['error', {
        vars: 'all', caughtErrors: 'none',
        varsIgnorePattern: disaridanKullanilan.length ? `^(${disaridanKullanilan.join('|')})$` : '^$',
      }],
    },
  };
});

const tumu = {};
for (const a of oncekiler) tumu[a] = 'readonly';

module.exports = [
  { ignores: ['node_modules/**'] },
  ...dosyalar,
  {
    files: ['deneme_kancasi.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: { ...tumu, window: 'writable' } },
    rules: ortak,
  },
  // The script files written as ES modules: what they use they import; of the browser, the team's model knows
  // nothing and its sync only the tab's own, never the document.
  ...Object.entries({
    'ekip_pouchdb.js': [],
    'ekip_modeli.js': [],
    'ekip_esitleme.js': ['navigator', 'BroadcastChannel', 'setTimeout', 'clearTimeout', 'addEventListener',
      'removeEventListener', 'location', 'URL'],
  }).map(([d, izinli]) => ({
    files: [`betik/${d}`],
    languageOptions: {
      ecmaVersion: 2022, sourceType: 'module', globals: Object.fromEntries(izinli.map((a) => [a, 'readonly'])),
    },
    rules: { ...ortak, 'no-unused-vars': ['error', { caughtErrors: 'none' }] },
  })),
  {
    files: ['test/**/*.mjs'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: { setTimeout: 'readonly' } },
    rules: { ...ortak, 'no-unused-vars': ['error', { caughtErrors: 'none' }] },
  },
  {
    files: ['test/**/*.js', 'eslint.config.js', 'stylelint.config.js'],
    languageOptions: {
      ecmaVersion: 2022, sourceType: 'commonjs',
      globals: { require: 'readonly', module: 'writable', __dirname: 'readonly' },
    },
    rules: { ...ortak, 'no-unused-vars': ['error', { caughtErrors: 'none' }] },
  },
];

// The lead's call log: the outcomes, the last call, the calls a file brings, and two logs made one; no DOM.

import { katla } from './metin.js';
import { csvGunu, gunEkle, gunMetni, ikiHane, isoZamani } from './takip.js';

// A call is { zaman: ISO time, sonuc: one of these, not: a short text }; a
// lead keeps its calls oldest first.
export var GORUSME_SONUCLARI = ['Görüşüldü', 'Ulaşılamadı', 'Meşgul', 'Yanlış numara'];
export var GORUSME_NOTU_EN_COK = 200;

// A stored call's time is always as the book writes it (toISOString):
// its form is enough, and a long book opens without parsing each one.
var KAYITLI_ZAMAN = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

function gorusmeMi(g) {
  return !!g && typeof g === 'object' && typeof g.zaman === 'string' && KAYITLI_ZAMAN.test(g.zaman) &&
      GORUSME_SONUCLARI.indexOf(g.sonuc) >= 0 && typeof g.not === 'string';
}

// A stored log, or null when it is not one we wrote.
export function gorusmeleriCoz(liste) {
  if (!Array.isArray(liste) || !liste.every(gorusmeMi)) return null;
  return liste.map(function (g) { return { zaman: g.zaman, sonuc: g.sonuc, not: g.not }; });
}

// The calls of a file: only those with a real time and a known outcome (in
// any case), each as text; how many were left out is counted.
export function dosyadanGorusmeler(liste) {
  var gorusmeler = [], gecersiz = 0;
  (Array.isArray(liste) ? liste : []).forEach(function (g) {
    var zaman = g && typeof g === 'object' ? isoZamani(g.zaman) : '';
    var sonuc = '';
    GORUSME_SONUCLARI.forEach(function (s) { if (g && typeof g.sonuc === 'string' && katla(g.sonuc.trim()) === katla(s)) sonuc = s; });
    if (!zaman || !sonuc) { gecersiz++; return; }
    gorusmeler.push({ zaman: zaman, sonuc: sonuc, not: typeof g.not === 'string' ? g.not : '' });
  });
  return { gorusmeler: gorusmeBirlestir([], gorusmeler), gecersiz: gecersiz };
}

function gorusmeAnahtari(g) { return g.zaman + '|' + g.sonuc; }

// Two logs as one: every call of either, the same time and outcome once
// (with the first log's note, or the second's where the first has none),
// oldest first. A call is never lost in a merge.
export function gorusmeBirlestir(ilk, ikinci) {
  var gorulen = new Map();
  ilk.concat(ikinci).forEach(function (g) {
    var a = gorusmeAnahtari(g);
    var onceki = gorulen.get(a);
    if (!onceki) gorulen.set(a, { zaman: g.zaman, sonuc: g.sonuc, not: g.not });
    else if (!onceki.not && g.not) onceki.not = g.not;
  });
  return Array.from(gorulen.values()).sort(function (x, y) {
    return x.zaman < y.zaman ? -1 : x.zaman > y.zaman ? 1 : x.sonuc < y.sonuc ? -1 : x.sonuc > y.sonuc ? 1 : 0;
  });
}

export function sonGorusme(k) {
  var g = k && Array.isArray(k.gorusmeler) ? k.gorusmeler : [];
  return g.length ? g[g.length - 1] : null;
}

// "dün 14:30 · Ulaşılamadı": the day as the rep says it, in their own time.
function gorusmeZamaniMetni(zaman, simdi) {
  var t = new Date(zaman);
  var gun = gunMetni(t), bugun = gunMetni(simdi);
  var ne = gun === bugun ? 'bugün' : gun === gunEkle(bugun, -1) ? 'dün' : csvGunu(gun);
  return ne + ' ' + ikiHane(t.getHours()) + ':' + ikiHane(t.getMinutes());
}

export function gorusmeMetni(g, simdi) { return gorusmeZamaniMetni(g.zaman, simdi) + ' · ' + g.sonuc; }

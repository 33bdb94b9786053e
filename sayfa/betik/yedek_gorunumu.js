// The book's safety on screen: persistent storage, the last backup and its quiet reminder, the book's size.

import { boyutMetni, yedekGerekli } from './yedek.js';
import { defter, gecerliZaman } from './defter_modeli.js';
import { bul, tarihMetni } from './yardimcilar.js';

// When the last backup (JSON or CSV of the book) was taken: in this
// profile's storage for the page's address, beside the book.
var SON_YEDEK = 'dorvek.sonYedek';
var kalicilikIstendi = false;

function sonYedegiOku() {
  try { return gecerliZaman(window.localStorage.getItem(SON_YEDEK) || ''); } catch (e) { return ''; }
}

export function yedekAlindi() {
  try { window.localStorage.setItem(SON_YEDEK, new Date().toISOString()); } catch (e) { /* shown as never */ }
  yedegiGoster();
}

function kaliciligiGoster(kalici) {
  bul('defter-kaliciligi').textContent = kalici ? 'Defter kalıcı olarak saklanıyor.' :
      'Tarayıcı yer daralınca bu defteri silebilir; güvenli yol düzenli yedek almaktır.';
}

// Browsers keep a site's storage only as long as they have room, unless
// the site asked for it to be kept. Asked once a lead is in the book (a
// browser may ask the rep), never on a bare visit.
export function kaliciligiIste() {
  var depo = navigator.storage;
  if (kalicilikIstendi || !depo || !depo.persist) return Promise.resolve();
  kalicilikIstendi = true;
  return depo.persisted().then(function (kalici) { return kalici || depo.persist(); })
      .then(kaliciligiGoster, function () { kaliciligiGoster(false); });
}

export function kaliciligiOku() {
  var depo = navigator.storage;
  if (!depo || !depo.persisted) { kaliciligiGoster(false); return Promise.resolve(); }
  return depo.persisted().then(kaliciligiGoster, function () { kaliciligiGoster(false); });
}

// "Son yedek: ...", the book's size, and the reminder when it is due;
// drawn after the book, once a burst of changes is over: measuring a long
// book costs a few milliseconds that the list should not wait for.
var yedekZamanlayicisi = null;

export function yedegiGoster() {
  if (yedekZamanlayicisi === null) yedekZamanlayicisi = window.setTimeout(yedegiHemenGoster, 0);
}

function yedegiHemenGoster() {
  yedekZamanlayicisi = null;
  var son = sonYedegiOku();
  var adaylar = Array.from(defter.adaylar.values());
  bul('son-yedek').textContent = 'Son yedek: ' + (son ? tarihMetni(new Date(son)) : 'hiç alınmadı');
  var bayt = adaylar.length ? new Blob([JSON.stringify(adaylar)]).size : 0;
  bul('defter-boyutu').textContent = boyutMetni(adaylar.length, bayt);
  bul('yedek-hatirlatmasi').hidden = !yedekGerekli(adaylar, son, new Date());
}

export function yedekDugmeleriniKur(yedekAl) {
  bul('hemen-yedek').addEventListener('click', yedekAl);
}

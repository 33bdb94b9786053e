// Follow-ups of the lead book: when a lead is due, the quick dates, the calendar file, CSV dates and the merge rule; no DOM.

import { gorunenAd, haritaLinkiMi, telefonuBicimle } from './metin.js';

// A follow-up is four text fields of the lead: the day as YYYY-MM-DD, the
// time as HH:MM or '', what to do, and when the follow-up itself last
// changed (ISO time; '' for a lead that never had one). Clearing one keeps
// its change time, so an older backup cannot bring it back. The calendar
// keeps its event by two more: the day and time of a follow-up that was
// done or removed (its event goes out again as cancelled), and the event's
// SEQUENCE, which grows with every change so that a calendar takes the
// newer file's event over the one it holds.
export var TAKIP_ALANLARI = ['takip_tarihi', 'takip_saati', 'takip_notu', 'takip_degisim', 'takip_eski_tarihi',
                      'takip_eski_saati'];
export var TAKIP_SIRASI = 'takip_sirasi';
// The fields the rep sees and sets.
export var TAKIP_GORUNENLER = ['takip_tarihi', 'takip_saati', 'takip_notu'];

export function ikiHane(n) { return (n < 10 ? '0' : '') + n; }

// The calendar day of a moment in the rep's own time zone.
export function gunMetni(t) { return t.getFullYear() + '-' + ikiHane(t.getMonth() + 1) + '-' + ikiHane(t.getDate()); }

// Years a calendar and a spreadsheet both take: a year of 0050 or 9999
// is a slip of the keyboard or a made-up file, never a real call.
var EN_ERKEN_YIL = 1900;
var EN_GEC_YIL = 2999;

export function gecerliGun(g) {
  var m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(typeof g === 'string' ? g : '');
  if (!m || +m[1] < EN_ERKEN_YIL || +m[1] > EN_GEC_YIL) return false;
  var t = new Date(Date.UTC(+m[1], +m[2] - 1, +m[3]));
  return t.getUTCFullYear() === +m[1] && t.getUTCMonth() === +m[2] - 1 && t.getUTCDate() === +m[3];
}

export function gecerliSaat(s) { return /^([01]\d|2[0-3]):[0-5]\d$/.test(typeof s === 'string' ? s : ''); }

// Days are counted on the calendar, not in 24-hour steps, so that no
// clock change can land a follow-up on the wrong day.
export function gunEkle(gun, n) {
  var p = gun.split('-');
  var t = new Date(Date.UTC(+p[0], +p[1] - 1, +p[2] + n));
  return t.getUTCFullYear() + '-' + ikiHane(t.getUTCMonth() + 1) + '-' + ikiHane(t.getUTCDate());
}

function haftaninGunu(gun) {  // 0 Monday .. 6 Sunday, as the Turkish week runs
  var p = gun.split('-');
  return (new Date(Date.UTC(+p[0], +p[1] - 1, +p[2])).getUTCDay() + 6) % 7;
}

// The quick choices beside the date field; "Gelecek hafta" is the Monday
// of the next week.
export var HIZLI_SECIMLER = ['Yarın', '3 gün sonra', 'Gelecek hafta'];

export function hizliTarih(secim, bugun) {
  if (secim === 'Yarın') return gunEkle(bugun, 1);
  if (secim === '3 gün sonra') return gunEkle(bugun, 3);
  if (secim === 'Gelecek hafta') return gunEkle(bugun, 7 - haftaninGunu(bugun));
  throw new Error('bilinmeyen seçim: ' + secim);
}

export function takipVar(k) { return !!k && gecerliGun(k.takip_tarihi); }

// '' (none), 'gelecek' (later), 'bugun' (due today) or 'geciken' (its
// day has passed, or today's time has). `simdi` is a Date.
export function takipDurumu(k, simdi) {
  if (!takipVar(k)) return '';
  var bugun = gunMetni(simdi);
  if (k.takip_tarihi < bugun) return 'geciken';
  if (k.takip_tarihi > bugun) return 'gelecek';
  if (gecerliSaat(k.takip_saati) && k.takip_saati < ikiHane(simdi.getHours()) + ':' + ikiHane(simdi.getMinutes())) {
    return 'geciken';
  }
  return 'bugun';
}

// The day's calls: overdue first, oldest first; then today's by time,
// those without a time after the timed ones. Ordering by day and time
// gives exactly that, since an overdue one is earlier than any other.
// `liste` holds { anahtar, k }; ties go by key, so the list never jumps.
export function bugunAranacaklar(liste, simdi) {
  var secilen = [];
  liste.forEach(function (g) {
    var d = takipDurumu(g.k, simdi);
    if (d === 'bugun' || d === 'geciken') secilen.push({ anahtar: g.anahtar, k: g.k, durum: d });
  });
  function sira(g) { return g.k.takip_tarihi + (gecerliSaat(g.k.takip_saati) ? g.k.takip_saati : '99:99'); }
  secilen.sort(function (a, b) {
    var x = sira(a), y = sira(b);
    return x < y ? -1 : x > y ? 1 : a.anahtar < b.anahtar ? -1 : a.anahtar > b.anahtar ? 1 : 0;
  });
  return secilen;
}

export function takipSirasi(k) {
  var n = k ? k[TAKIP_SIRASI] : 0;
  return typeof n === 'number' && Number.isInteger(n) && n >= 0 && n <= EN_BUYUK_SIRA ? n : 0;
}
var EN_BUYUK_SIRA = 2147483647;  // SEQUENCE is a calendar INTEGER

// The follow-up the merged lead keeps. Each side is a lead; `dosyaYeni`
// says whether the file's copy of the lead is the newer one. Two
// follow-ups with change times: the later wins (equal times keep the
// book's). A file without one (a CSV) brings its follow-up exactly when
// its lead wins. A follow-up from the file that differs from the book's
// gets a SEQUENCE above the book's, so that the rep's calendar, which holds
// the book's event, takes the new one.
export function takipBirlestir(defterdeki, dosyadaki, dosyaYeni) {
  function alanlar(k) {
    var t = {};
    TAKIP_ALANLARI.forEach(function (a) { t[a] = k && typeof k[a] === 'string' ? k[a] : ''; });
    t[TAKIP_SIRASI] = takipSirasi(k);
    return t;
  }
  var d = alanlar(defterdeki), f = alanlar(dosyadaki);
  if (!defterdeki) return f;
  var kazanan;
  if (f.takip_degisim && d.takip_degisim) kazanan = f.takip_degisim > d.takip_degisim ? f : d;
  else if (f.takip_degisim && !d.takip_degisim) kazanan = f;
  else kazanan = dosyaYeni && !f.takip_degisim ? f : d;
  if (kazanan === d) return d;
  var farkli = TAKIP_ALANLARI.some(function (a) { return a !== 'takip_degisim' && f[a] !== d[a]; });
  if (farkli && f[TAKIP_SIRASI] <= d[TAKIP_SIRASI]) f[TAKIP_SIRASI] = Math.min(d[TAKIP_SIRASI] + 1, EN_BUYUK_SIRA);
  return f;
}

// A lead after the rep changed its follow-up (`degisiklik` holds some of
// the day, the time and the text): its own change time, the calendar
// event's next SEQUENCE, and the day and time of a follow-up that was
// done or removed, which its cancelled event carries.
export function takipDegistir(k, degisiklik, zaman) {
  var y = Object.assign({}, k, degisiklik);
  y.takip_degisim = zaman;
  if (!TAKIP_GORUNENLER.some(function (al) { return y[al] !== k[al]; })) return y;
  y[TAKIP_SIRASI] = Math.min(takipSirasi(k) + 1, EN_BUYUK_SIRA);
  if (gecerliGun(y.takip_tarihi)) {
    y.takip_eski_tarihi = '';
    y.takip_eski_saati = '';
  } else if (gecerliGun(k.takip_tarihi)) {
    y.takip_eski_tarihi = k.takip_tarihi;
    y.takip_eski_saati = gecerliSaat(k.takip_saati) ? k.takip_saati : '';
  }
  return y;
}

// ---- Dates in the book's CSV ---------------------------------------------

// "18.12.2026 21:13" in the rep's own time, as Turkish Excel shows a date.
export function csvZamani(iso) {
  var t = new Date(iso);
  if (!iso || isNaN(t.getTime())) return '';
  return ikiHane(t.getDate()) + '.' + ikiHane(t.getMonth() + 1) + '.' + t.getFullYear() + ' ' + ikiHane(t.getHours()) + ':' +
      ikiHane(t.getMinutes());
}

// An ISO time as the book writes it, or as another program may (without
// seconds, with an offset, or local without a zone): only a real day and
// time of day within the book's years; '' for anything else, which the
// browser's own reading would turn into another day (31 February as
// 3 March).
var ISO_ZAMANI = /^(\d{4}-\d{2}-\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?(?:Z|[+-](\d{2}):(\d{2}))?$/;
export function isoZamani(metin) {
  var m = ISO_ZAMANI.exec(typeof metin === 'string' ? metin : '');
  if (!m || !gecerliGun(m[1]) || +m[2] > 23 || +m[3] > 59 || +(m[4] || 0) > 59 || +(m[5] || 0) > 23 ||
      +(m[6] || 0) > 59) {
    return '';
  }
  var t = Date.parse(metin);
  return isNaN(t) ? '' : new Date(t).toISOString();
}

// The CSV's time back as an ISO time: the Turkish form (seconds allowed,
// the way a spreadsheet may save it again) or an ISO time; '' otherwise.
export function csvZamaniniCoz(metin) {
  var s = String(metin || '').trim();
  var m = /^(\d{1,2})\.(\d{1,2})\.(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$/.exec(s);
  if (m) {
    var gun = +m[1], ay = +m[2], yil = +m[3], sa = +(m[4] || 0), dk = +(m[5] || 0), sn = +(m[6] || 0);
    if (!gecerliGun(yil + '-' + ikiHane(ay) + '-' + ikiHane(gun)) || sa > 23 || dk > 59 || sn > 59) return '';
    // setFullYear: the Date constructor reads a year below 100 as 19xx.
    var t = new Date(2000, 0, 1);
    t.setFullYear(yil, ay - 1, gun);
    t.setHours(sa, dk, sn, 0);
    // A local time that a clock change skipped is no time of that day.
    if (t.getDate() !== gun || t.getHours() !== sa || t.getMinutes() !== dk) return '';
    return t.toISOString();
  }
  return isoZamani(s);
}

// The follow-up's day in the CSV: "19.12.2026"; read back from that or
// from YYYY-MM-DD.
export function csvGunu(gun) {
  if (!gecerliGun(gun)) return '';
  var p = gun.split('-');
  return p[2] + '.' + p[1] + '.' + p[0];
}

export function csvGunuCoz(metin) {
  var s = String(metin || '').trim();
  var m = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/.exec(s);
  var g = m ? m[3] + '-' + ikiHane(+m[2]) + '-' + ikiHane(+m[1]) : s;
  return gecerliGun(g) ? g : '';
}

export function csvSaatiCoz(metin) {
  var m = /^(\d{1,2}):(\d{2})(?::(\d{2}))?$/.exec(String(metin || '').trim());
  var s = m && +(m[3] || 0) <= 59 ? ikiHane(+m[1]) + ':' + m[2] : '';
  return gecerliSaat(s) ? s : '';
}

// ---- A status from a file ------------------------------------------------

// A status that is not one of the book's becomes the first of them, and
// the file's text is kept in the note, so that nothing of the file is lost
// and the book keeps its own statuses. A known one written in other case
// is taken as that one.
export function iceAlinanDurum(durum, not, durumlar, katla) {
  var d = String(durum || '').trim();
  if (!d) return { durum: durumlar[0], not: not };
  for (var i = 0; i < durumlar.length; i++) {
    if (katla(durumlar[i]) === katla(d)) return { durum: durumlar[i], not: not };
  }
  var satir = 'İçe aktarılan durum: ' + d;
  if (not.split('\n').indexOf(satir) >= 0) return { durum: durumlar[0], not: not };
  return { durum: durumlar[0], not: not ? not + '\n' + satir : satir };
}

// ---- The calendar file ---------------------------------------------------

// Türkiye keeps UTC+3 all year since 7 September 2016.
var SAAT_DILIMI = [
  'BEGIN:VTIMEZONE', 'TZID:Europe/Istanbul', 'BEGIN:STANDARD', 'DTSTART:20160907T000000',
  'TZOFFSETFROM:+0300', 'TZOFFSETTO:+0300', 'TZNAME:+03', 'END:STANDARD', 'END:VTIMEZONE'
];
var ARAMA_SURESI_DK = 30;

// TEXT values: backslash, ';', ',' and line breaks escaped; other control
// characters are not allowed in a calendar file and are dropped.
function icsMetni(s) {
  var temiz = String(s).replace(/\r\n|\r/g, '\n').split('').filter(function (c) {
    var n = c.charCodeAt(0);
    return n === 9 || n === 10 || (n >= 32 && n !== 127);
  }).join('');
  return temiz.replace(/\\/g, '\\\\').replace(/;/g, '\\;').replace(/,/g, '\\,').replace(/\n/g, '\\n');
}

function utf8Boyu(c) {
  var n = c.codePointAt(0);
  return n < 0x80 ? 1 : n < 0x800 ? 2 : n < 0x10000 ? 3 : 4;
}

// A content line folded at 75 octets (a continuation line starts with
// one space, which counts), never inside a character.
function katlanmis(satir) {
  var parcalar = [], parca = '', boy = 0, sinir = 75;
  for (var i = 0; i < satir.length;) {
    var c = String.fromCodePoint(satir.codePointAt(i));
    i += c.length;
    var b = utf8Boyu(c);
    if (boy + b > sinir) { parcalar.push(parca); parca = ' '; boy = 1; }
    parca += c;
    boy += b;
  }
  parcalar.push(parca);
  return parcalar.join('\r\n');
}

function icsZamani(t) {  // UTC
  return t.getUTCFullYear() + ikiHane(t.getUTCMonth() + 1) + ikiHane(t.getUTCDate()) + 'T' + ikiHane(t.getUTCHours()) +
      ikiHane(t.getUTCMinutes()) + ikiHane(t.getUTCSeconds()) + 'Z';
}

// FNV-1a of the key: the same lead keeps the same event, so a calendar
// that imports the file again updates it instead of doubling it.
function takipUidOzeti(metin) {
  var h = 0x811c9dc5;
  for (var i = 0; i < metin.length; i++) { h ^= metin.charCodeAt(i); h = Math.imul(h, 0x01000193) >>> 0; }
  return ('0000000' + h.toString(16)).slice(-8) + metin.length.toString(16);
}

// A done or removed follow-up's event goes out cancelled for this many
// days after: long enough for every calendar the rep imports into, and the
// file does not grow with the book's whole past.
var IPTAL_GUNU = 60;
var HATIRLATMA_DK = 15;       // before a timed call
var TUM_GUN_HATIRLATMASI = 'PT9H';  // 09:00 on the day of an all-day one

// 'etkin' (the lead's follow-up), 'iptal' (its done or removed follow-up,
// still to be cancelled in the calendars) or '' (nothing for the calendar).
export function takvimDurumu(k, simdi) {
  if (takipVar(k)) return 'etkin';
  if (!k || !gecerliGun(k.takip_eski_tarihi)) return '';
  var bitti = Date.parse(k.takip_degisim);
  return !isNaN(bitti) && simdi.getTime() - bitti <= IPTAL_GUNU * 24 * 60 * 60 * 1000 ? 'iptal' : '';
}

// An address as a calendar URI value: no character that could end the line.
function icsAdresi(s) {
  return String(s).split('').filter(function (c) { return c.charCodeAt(0) > 32 && c.charCodeAt(0) !== 127; }).join('');
}

// One VEVENT per lead with a follow-up, or with one done or removed in the
// last days (cancelled, under the same UID); `liste` holds { anahtar, k },
// `simdi` the file's time. The telephone, the follow-up's text and the
// lead's note are in the event, in Europe/Istanbul time; a follow-up
// without a time is an all-day event. Each live event has a reminder.
export function icsOlustur(liste, simdi) {
  var s = ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//DORVEK//Musteri Bulucu//TR', 'CALSCALE:GREGORIAN',
           'METHOD:PUBLISH'].concat(SAAT_DILIMI);
  liste.forEach(function (g) {
    var k = g.k;
    var durum = takvimDurumu(k, simdi);
    if (!durum) return;
    var iptal = durum === 'iptal';
    var tarih = iptal ? k.takip_eski_tarihi : k.takip_tarihi;
    var saat = iptal ? k.takip_eski_saati : k.takip_saati;
    var gun = tarih.replace(/-/g, '');
    var tel = k.telefon && k.telefon !== '-' ? telefonuBicimle(k.telefon) : '';
    s.push('BEGIN:VEVENT', 'UID:takip-' + takipUidOzeti(g.anahtar) + '@dorvek', 'DTSTAMP:' + icsZamani(simdi),
           'SEQUENCE:' + takipSirasi(k));
    if (gecerliSaat(saat)) {
      var p = saat.split(':');
      var dk = +p[0] * 60 + +p[1] + ARAMA_SURESI_DK;
      var bitisGunu = dk >= 24 * 60 ? gunEkle(tarih, 1).replace(/-/g, '') : gun;
      dk %= 24 * 60;
      s.push('DTSTART;TZID=Europe/Istanbul:' + gun + 'T' + p[0] + p[1] + '00',
             'DTEND;TZID=Europe/Istanbul:' + bitisGunu + 'T' + ikiHane(Math.floor(dk / 60)) + ikiHane(dk % 60) + '00');
    } else {
      s.push('DTSTART;VALUE=DATE:' + gun, 'DTEND;VALUE=DATE:' + gunEkle(tarih, 1).replace(/-/g, ''));
    }
    if (iptal) s.push('STATUS:CANCELLED');
    var ozet = icsMetni('Ara: ' + gorunenAd(k) + (tel ? ' (' + tel + ')' : ''));
    s.push('SUMMARY:' + ozet);
    if (haritaLinkiMi(k.link)) s.push('URL:' + icsAdresi(k.link));
    var aciklama = [];
    if (tel) aciklama.push('Telefon: ' + tel);
    if (k.takip_notu && !iptal) aciklama.push('Yapılacak: ' + k.takip_notu);
    if (k.not) aciklama.push('Not: ' + k.not);
    var yer = [k.sektor, k.il_ilce].filter(Boolean).join(' · ');
    if (yer) aciklama.push('Arama: ' + yer);
    if (aciklama.length) s.push('DESCRIPTION:' + icsMetni(aciklama.join('\n')));
    if (!iptal) {
      s.push('BEGIN:VALARM', 'ACTION:DISPLAY', 'DESCRIPTION:' + ozet,
             'TRIGGER:' + (gecerliSaat(saat) ? '-PT' + HATIRLATMA_DK + 'M' : TUM_GUN_HATIRLATMASI), 'END:VALARM');
    }
    s.push('END:VEVENT');
  });
  s.push('END:VCALENDAR');
  return s.map(katlanmis).join('\r\n') + '\r\n';
}

// Pure text rules: Turkish folding, telephone forms, the spreadsheet formula guard, CSV and TSV, file names.

// Turkish lower case: İ is i and I is ı, so "istanbul" finds "İstanbul".
export function katla(s) {
  return String(s).normalize('NFC').replace(/İ/g, 'i').replace(/I/g, 'ı').toLowerCase();
}

// ---- Telephone numbers ----------------------------------------------------

// The one reading of a Turkish number that every telephone form below
// uses. People write it with blanks, parentheses, hyphens, dots or slashes
// between the digits and a '+' only in front; any other character (a
// letter, "dahili 5") makes it text. 0, +90, 0090 or 90 in front of ten
// digits give { ulusal: the ten digits }; ten bare digits give the same
// with `onekli` false, a guess that only the WhatsApp link dares; a 444
// line's seven digits give { hat: the seven }. Anything else, another
// country's number or a wrong count of digits, is null.
function turkTelefonu(metin) {
  var s = String(metin).trim();
  if (!/^\+?[\d\s().\-/]+$/.test(s)) return null;
  var r = s.replace(/\D/g, '');
  var ulusal = null, onekli = true;
  if (s.charAt(0) === '+') ulusal = r.length === 12 && r.slice(0, 2) === '90' ? r.slice(2) : null;
  else if (r.length === 14 && r.slice(0, 4) === '0090') ulusal = r.slice(4);
  else if (r.length === 12 && r.slice(0, 2) === '90') ulusal = r.slice(2);
  else if (r.length === 11 && r.charAt(0) === '0') ulusal = r.slice(1);
  else if (r.length === 7 && r.slice(0, 3) === '444') return { hat: r };
  else if (r.length === 10) { ulusal = r; onekli = false; }
  // No Turkish area or mobile code begins with 0 or 1.
  return ulusal && /^[2-9]/.test(ulusal) ? { ulusal: ulusal, onekli: onekli } : null;
}

// What a tel: link dials: the digits as written, and a '+' in front.
export function telefonNumarasi(metin) {
  var m = String(metin).trim();
  var arti = m.charAt(0) === '+';
  var rakamlar = m.replace(/\D/g, '');
  return rakamlar.length >= 3 ? (arti ? '+' : '') + rakamlar : '';
}

// A Turkish mobile number (05xx xxx xx xx, +90 5xx ..., 5xx ... with ten
// digits) as WhatsApp wants it: 905XXXXXXXXX; '' for anything else.
export function whatsappNumarasi(metin) {
  var t = turkTelefonu(metin);
  return t && t.ulusal && t.ulusal.charAt(0) === '5' ? '90' + t.ulusal : '';
}

// wa.me is a page the rep opens by a click, never a resource of ours.
export var WHATSAPP_ADRESI = 'https://wa.me/';

// A map link is clickable only on Google's own hosts: https, then
// google.com, google.<country>, google.com.<country> or google.co.<country>,
// alone or after www., maps., ipv4. or ipv6., then the end or one of
// / ? # \ (a browser ends the host at a backslash too). The program holds
// the same rule for the results (adres::harita_linki_mi), and
// testdata/harita_linkleri.json holds both to the same cases. A listing's
// page can end anywhere, our own close route included, and a book keeps
// what it was given, so anything else, stored before or not, is shown as
// text.
var HARITA_ADRESI = /^https:\/\/(?:www\.|maps\.|ipv4\.|ipv6\.)?google\.(?:com|(?:com\.|co\.)?[a-z]{2})(?:[/?#\\]|$)/i;
export function haritaLinkiMi(adres) { return typeof adres === 'string' && HARITA_ADRESI.test(adres); }

// The name a lead or a result is shown by: a listing whose label named
// nobody is "İsimsiz".
var ISIMSIZ = 'İsimsiz';
export function gorunenAd(k) { return String(k.firma_adi || '').trim() || ISIMSIZ; }

// ---- Spreadsheet files ----------------------------------------------------

// A spreadsheet runs a cell as a formula when it starts with =, +, - or @,
// whatever follows ("+1+1", "-2+3+cmd|' /C calc'!A0"), and a tab or a
// carriage return can hide such a start. A leading apostrophe makes it
// text; the lone "-" of an empty field stays as it is. A cell that already
// starts with an apostrophe gets one more, so that reading the file back
// gives the cell exactly.
function formulMu(s) {
  return s !== '-' && /^[=+\-@\t\r']/.test(s);
}

export function hucreyiKoru(deger) {
  var s = deger === undefined || deger === null ? '' : String(deger);
  return formulMu(s) ? '\'' + s : s;
}

export function hucreyiCoz(s) {
  return s.charAt(0) === '\'' && formulMu(s.slice(1)) ? s.slice(1) : s;
}

// A Turkish telephone in the national grouping, as it is dialled and as
// every spreadsheet keeps it (text, never a number or a formula):
// "0532 123 45 67", "444 0 444". Any other text comes back as it is.
export function telefonuBicimle(metin) {
  var t = turkTelefonu(metin);
  if (t && t.hat) return '444 ' + t.hat.charAt(3) + ' ' + t.hat.slice(4);
  if (!t || !t.onekli) return String(metin);
  var r = t.ulusal;
  return '0' + r.slice(0, 3) + ' ' + r.slice(3, 6) + ' ' + r.slice(6, 8) + ' ' + r.slice(8);
}

// What an exported cell holds for the record's field `alan`: the text as
// the page shows it, but a telephone in the national grouping.
export function disaAktarilan(alan, deger) {
  return alan === 'telefon' && typeof deger === 'string' ? telefonuBicimle(deger) : deger;
}

// Turkish Excel opens this as it is: UTF-8 with BOM, ';' between fields,
// every field quoted, CRLF.
export function csvOlustur(satirlar) {
  return '\uFEFF' + satirlar.map(function (satir) {
    return satir.map(function (h) { return '"' + hucreyiKoru(h).replace(/"/g, '""') + '"'; }).join(';');
  }).join('\r\n') + '\r\n';
}

// Pasted into a spreadsheet: tabs between cells, one row a line. A tab or
// line break inside a cell would split it, so it becomes a space.
export function tsvOlustur(satirlar) {
  return satirlar.map(function (satir) {
    return satir.map(function (h) {
      var s = hucreyiKoru(h).replace(/[\t\r\n]+/g, ' ');
      return /"/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s;
    }).join('\t');
  }).join('\r\n') + '\r\n';
}

// RFC 4180 fields: quoted or not, doubled quotes, CR LF or LF; the
// separator is ';', or else a tab (Excel's "Unicode text") or ',' when the
// header has one and no ';'.
export function csvCoz(metin) {
  metin = metin.replace(/^\uFEFF/, '');
  var ilkSatir = metin.slice(0, metin.search(/\r?\n|$/));
  var ayirici = ilkSatir.indexOf(';') >= 0 ? ';' : ilkSatir.indexOf('\t') >= 0 ? '\t' :
      ilkSatir.indexOf(',') >= 0 ? ',' : ';';
  var satirlar = [], satir = [], alan = '', i = 0, tirnakta = false;
  while (i < metin.length) {
    var c = metin.charAt(i);
    if (tirnakta) {
      if (c === '"') {
        if (metin.charAt(i + 1) === '"') { alan += '"'; i += 2; continue; }
        tirnakta = false; i++; continue;
      }
      alan += c; i++; continue;
    }
    if (c === '"') { tirnakta = true; i++; continue; }
    if (c === ayirici) { satir.push(alan); alan = ''; i++; continue; }
    if (c === '\r' && metin.charAt(i + 1) === '\n') i++;
    if (c === '\r' || c === '\n') { satir.push(alan); satirlar.push(satir); satir = []; alan = ''; i++; continue; }
    alan += c; i++;
  }
  if (alan !== '' || satir.length) { satir.push(alan); satirlar.push(satir); }
  return satirlar;
}

// ---- File names -----------------------------------------------------------

// Characters that Windows does not allow in a file name become '_'.
export function dosyaAdi(parcalar, uzanti) {
  var ad = parcalar.filter(function (p) { return p; }).join('_')
      // eslint-disable-next-line no-control-regex -- control characters are what it removes
      .replace(/[\\/:*?"<>|\u0000-\u001f\u007f]/g, '_').replace(/\s+/g, ' ').trim()
      .replace(/[. ]+$/, '');
  return (ad || 'dorvek').slice(0, 150) + '.' + uzanti;
}

export function bugun() {
  var t = new Date();
  function iki(n) { return (n < 10 ? '0' : '') + n; }
  return t.getFullYear() + '-' + iki(t.getMonth() + 1) + '-' + iki(t.getDate());
}

// ---- Text files of other programs --------------------------------------------

// The text of a file's bytes (an ArrayBuffer) and the name of its encoding,
// as Excel saves them: a byte-order mark says UTF-8 or UTF-16; else the
// bytes are UTF-8 when they are valid UTF-8; else Windows-1254, what "CSV"
// means in Turkish Excel.
export function dosyaMetni(bayt) {
  var b = new Uint8Array(bayt);
  function coz(kodlama, bastan) { return new TextDecoder(kodlama).decode(b.subarray(bastan)); }
  if (b[0] === 0xEF && b[1] === 0xBB && b[2] === 0xBF) return { metin: coz('utf-8', 3), kodlama: 'UTF-8' };
  if (b[0] === 0xFF && b[1] === 0xFE) return { metin: coz('utf-16le', 2), kodlama: 'UTF-16 LE' };
  if (b[0] === 0xFE && b[1] === 0xFF) return { metin: coz('utf-16be', 2), kodlama: 'UTF-16 BE' };
  try {
    return { metin: new TextDecoder('utf-8', { fatal: true }).decode(b), kodlama: 'UTF-8' };
  } catch (e) {
    return { metin: coz('windows-1254', 0), kodlama: 'Windows-1254 (Türkçe)' };
  }
}

// The search form: the last search kept in this tab, the progress of a running search, and the close control.

import { EN_COK_ILAN, ILAN_BASINA_SN, SABIT_BEKLEME_SN } from './sayfa_verisi.js';
import { bul, mesajVer } from './yardimcilar.js';

// The server never sends the search texts back, so the page remembers
// what was submitted for the answer page and for a reload.
var SON_ARAMA = 'dorvek.sonArama';

function sonAramayiOku() {
  try {
    var d = JSON.parse(window.sessionStorage.getItem(SON_ARAMA) || 'null');
    if (d && typeof d.sektor === 'string' && typeof d.il_ilce === 'string') return d;
  } catch (e) { /* storage refused or damaged: the page simply does not know */ }
  return null;
}

function sonAramayiYaz(d) {
  try { window.sessionStorage.setItem(SON_ARAMA, JSON.stringify(d)); } catch (e) { /* see above */ }
}

// ---- The running search --------------------------------------------------

// The page load itself takes a few seconds before the finder's first wait.
// The bar follows the finder's plan but never reaches the end: only the
// answer ends it.
var TAHMINI_YUKLEME_SN = 6;
var PLANLANAN_SN = TAHMINI_YUKLEME_SN + SABIT_BEKLEME_SN + ILAN_BASINA_SN * EN_COK_ILAN;

function ilerlemeOrani(sn) {
  if (sn < PLANLANAN_SN) return 0.9 * sn / PLANLANAN_SN;
  return Math.min(0.99, 0.9 + 0.09 * (1 - Math.exp(-(sn - PLANLANAN_SN) / 25)));
}

function ilerlemeNotu(sn, arama) {
  if (sn < TAHMINI_YUKLEME_SN) {
    return 'Google Haritalar açılıyor' + (arama ? '; aranan: “' + arama.sektor + '” – “' + arama.il_ilce + '”' : '') + '.';
  }
  if (sn < TAHMINI_YUKLEME_SN + SABIT_BEKLEME_SN) return 'Sonuç listesi yükleniyor.';
  if (sn < PLANLANAN_SN) {
    var sira = Math.min(EN_COK_ILAN,
        Math.floor((sn - TAHMINI_YUKLEME_SN - SABIT_BEKLEME_SN) / ILAN_BASINA_SN) + 1);
    return 'İşletmeler tek tek açılıp telefonları okunuyor (yaklaşık ' + sira + '. işletme, en çok ' +
        EN_COK_ILAN + ').';
  }
  if (sn < PLANLANAN_SN + 60) return 'Son işletmeler okunuyor; sonuçlar birazdan gelecek.';
  return 'Arama beklenenden uzun sürüyor; Google Haritalar yavaş yanıt veriyor olabilir. Sonuçlar gelince sayfa kendiliğinden açılacak.';
}

var aramaFormu = null;
var araDugmesi = null;
var aramaSuruyor = false;
var sayac = null;

function ilerlemeyiGoster(arama) {
  var baslangic = Date.now();
  var cubuk = bul('ilerleme-cubugu');
  var sure = bul('gecen-sure');
  var notu = bul('ilerleme-notu');
  var sonNot = '';
  function guncelle() {
    var sn = (Date.now() - baslangic) / 1000;
    cubuk.value = Math.round(ilerlemeOrani(sn) * 1000) / 10;
    cubuk.setAttribute('aria-valuetext', Math.floor(sn) + ' saniye geçti');
    sure.textContent = Math.floor(sn) + ' sn';
    var yeni = ilerlemeNotu(sn, arama);
    if (yeni !== sonNot) { notu.textContent = yeni; sonNot = yeni; }  // a live region: only real changes
  }
  bul('ilerleme').hidden = false;
  guncelle();
  sayac = window.setInterval(guncelle, 250);
}

function aramayiBitir() {
  aramaSuruyor = false;
  if (sayac !== null) window.clearInterval(sayac);
  sayac = null;
  araDugmesi.disabled = false;
  araDugmesi.textContent = 'Ara';
  aramaFormu.removeAttribute('aria-busy');
  bul('ilerleme').hidden = true;
}

// Fills the form with the last search and follows the next one. Returns
// the search this page answers (null when it answers none or the tab does
// not know its texts), whether a search ran and how it ended.
export function aramaFormunuKur() {
  aramaFormu = bul('arama-formu');
  var sektorKutusu = bul('sektor');
  var yerKutusu = bul('il_ilce');
  araDugmesi = aramaFormu.querySelector('button.ara');
  var sonArama = sonAramayiOku();
  // The server says whether this page answers a search: "yok" (none),
  // "tamam", "bos" or "hata".
  var aramaDurumu = bul('sonuclar').getAttribute('data-arama') || 'yok';
  var aramaYapildi = aramaDurumu !== 'yok';

  // A reload of the answer would post the form again and run a whole
  // search; the history entry becomes a plain visit of the page instead.
  if (aramaYapildi && window.history.replaceState) window.history.replaceState(null, '', window.location.href);

  if (sonArama) {
    sektorKutusu.value = sonArama.sektor;
    yerKutusu.value = sonArama.il_ilce;
  }

  aramaFormu.addEventListener('submit', function (olay) {
    if (aramaSuruyor) { olay.preventDefault(); return; }
    aramaSuruyor = true;
    var arama = { sektor: sektorKutusu.value, il_ilce: yerKutusu.value };
    sonAramayiYaz(arama);
    // Only the button: a disabled input would be left out of the form data.
    araDugmesi.disabled = true;
    araDugmesi.textContent = 'Aranıyor…';
    aramaFormu.setAttribute('aria-busy', 'true');
    ilerlemeyiGoster(arama);
  });

  // Back to this page from the browser's history: the search it showed as
  // running is long over.
  window.addEventListener('pageshow', function (olay) { if (olay.persisted) aramayiBitir(); });

  return { aramaYapildi: aramaYapildi, aramaDurumu: aramaDurumu, bilinenArama: aramaYapildi ? sonArama : null };
}

// ---- Closing the program -------------------------------------------------

function kapandiGoster() {
  document.querySelector('header.ust').hidden = true;
  bul('icerik').hidden = true;
  document.querySelector('footer').hidden = true;
  bul('kapandi').hidden = false;
  document.title = 'DORVEK kapandı';
  bul('kapandi-basligi').focus();
}

export function kapatmayiKur() {
  bul('kapat-formu').addEventListener('submit', function (olay) {
    olay.preventDefault();
    if (!window.confirm('DORVEK kapatılsın mı? Süren bir arama varsa yarıda kalır.')) return;
    var dugme = this.querySelector('button');
    dugme.disabled = true;
    dugme.textContent = 'Kapatılıyor…';
    // The program ends without answering: the failed request is the
    // expected end. An answer with an error means it is still running.
    fetch('/programi_kapat', { cache: 'no-store' }).then(function (yanit) {
      if (yanit.ok) { kapandiGoster(); return; }
      dugme.disabled = false;
      dugme.textContent = 'Programı Kapat';
      mesajVer('sonuc-mesaji', 'Program kapatılamadı (yanıt ' + yanit.status + ').', true);
    }, kapandiGoster);
  });
}

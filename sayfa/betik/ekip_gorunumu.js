// The team's connection on screen: the "Ekip" button and its settings dialog, and the sync's state in the header.

import { bul } from './yardimcilar.js';
import { esitlemeMetni } from './ekip_esitleme.js';
import { baglantiyiDuyur, baglantiyiOku, esitlemeyiDinle, esitlemeyiKur } from './ekip_baglanti.js';

// States the rep should act on (or that keep changes from leaving) stand out from "Eşitlendi".
const DIKKAT = new Set(['cevrimdisi', 'ulasilamiyor', 'yanit_yok', 'sunucu_hatasi', 'giris_reddedildi',
  'baglanti_yok', 'yer_yok']);

// The sync's state, or nothing at all while the rep has no team.
function durumuGoster(d) {
  const yer = bul('ekip-durumu');
  if (!d) {
    yer.hidden = true;
    yer.textContent = '';
    return;
  }
  yer.textContent = esitlemeMetni(d);
  yer.classList.toggle('hata', DIKKAT.has(d.tur) || !!(d.reddedilen && d.reddedilen.length));
  yer.hidden = false;
}

// The program's answer as it comes, with its note or the trouble with its file, if any.
function cevapMetni(d) {
  return [d.metin, d.not, d.hata].filter((m) => typeof m === 'string' && m).join('\n');
}

function mesaj(metin, hata) {
  const m = bul('ekip-mesaji');
  m.textContent = metin;
  m.classList.toggle('hata', !!hata);
}

// The saved connection fills the form; the password is never among what the program gives back.
function formuDoldur(d) {
  bul('ekip-sunucu').value = typeof d.sunucu === 'string' ? d.sunucu : '';
  bul('ekip-adi').value = typeof d.ekip === 'string' ? d.ekip : '';
  bul('ekip-kullanici').value = typeof d.kullanici === 'string' ? d.kullanici : '';
}

async function cevapOku(y) {
  let d = null;
  try { d = await y.json(); } catch (e) { d = null; }
  if (!d || typeof d !== 'object' || typeof d.metin !== 'string') {
    d = { bagli: false, metin: 'Program beklenmeyen bir yanıt verdi (' + y.status + ').' };
  }
  return d;
}

function dugmeler(acik) {
  for (const id of ['ekip-baglan', 'ekip-kaldir']) bul(id).disabled = !acik;
}

async function baglan(olay) {
  olay.preventDefault();
  const govde = new window.URLSearchParams();
  govde.set('sunucu', bul('ekip-sunucu').value.trim());
  govde.set('ekip', bul('ekip-adi').value.trim());
  govde.set('kullanici', bul('ekip-kullanici').value.trim());
  const parola = bul('ekip-parola');
  govde.set('parola', parola.value);
  // The password goes to the program and leaves the page's hands at once.
  parola.value = '';
  dugmeler(false);
  mesaj('Bağlanılıyor…', false);
  try {
    const y = await fetch('/ekip-baglantisi', { method: 'POST', body: govde, cache: 'no-store' });
    const d = await cevapOku(y);
    mesaj(cevapMetni(d), !y.ok || !d.bagli);
    if (y.ok && d.bagli) {
      await esitlemeyiKur(d, true);
      baglantiyiDuyur();
    }
  } catch (e) {
    mesaj('Programa ulaşılamadı: ' + ((e && e.message) || e), true);
  } finally {
    dugmeler(true);
  }
}

async function kaldir() {
  dugmeler(false);
  try {
    const y = await fetch('/ekip-baglantisi', { method: 'DELETE', cache: 'no-store' });
    const d = await cevapOku(y);
    mesaj(cevapMetni(d), !y.ok);
    if (y.ok) {
      bul('ekip-parola').value = '';
      await esitlemeyiKur(d);
      baglantiyiDuyur();
    }
  } catch (e) {
    mesaj('Programa ulaşılamadı: ' + ((e && e.message) || e), true);
  } finally {
    dugmeler(true);
  }
}

// The dialog opens with what the program keeps, read before it shows (so nothing the rep types is overwritten);
// Escape and "Kapat" close it and the focus goes back to the button.
async function pencereyiAc() {
  const pencere = bul('ekip-penceresi');
  if (pencere.open) return;
  let metin = '', hata = false;
  try {
    const d = await baglantiyiOku();
    formuDoldur(d);
    metin = cevapMetni(d);
    hata = !d.bagli;
  } catch (e) {
    metin = 'Ekip bağlantısı okunamadı: ' + ((e && e.message) || e);
    hata = true;
  }
  if (pencere.open) return;
  mesaj(metin, hata);
  pencere.showModal();
  const bos = ['ekip-sunucu', 'ekip-adi', 'ekip-kullanici', 'ekip-parola'].map(bul).find((g) => !g.value);
  (bos || bul('ekip-parola')).focus();
}

export function ekipPenceresiniKur() {
  esitlemeyiDinle('durum', durumuGoster);
  const pencere = bul('ekip-penceresi');
  bul('ekip-dugmesi').addEventListener('click', pencereyiAc);
  bul('ekip-formu').addEventListener('submit', baglan);
  bul('ekip-kaldir').addEventListener('click', kaldir);
  bul('ekip-kapat').addEventListener('click', () => pencere.close());
  pencere.addEventListener('close', () => {
    bul('ekip-parola').value = '';
    bul('ekip-dugmesi').focus();
  });
}

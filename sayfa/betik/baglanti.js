// The wiring: ties the other files to the page's elements in the order the page comes up, and opens the book.

import { dosyaMetni } from './metin.js';
import {
  csvParcalayici, defterCsv, defterDosyaAdi, defterJson, iceAktarmaRaporu, yedekParcalayici
} from './defter_aktarim.js';
import { bul, hataGoster, indir, mesajVer } from './yardimcilar.js';
import {
  defterDeposu, defterHatasi, defteriAc, defteriIceAktar, digerSekmeleriDinle, iceAktarmayiBitir, parcayiIceAktar,
  yeniIceAktarma
} from './defter_deposu.js';
import { aramaFormunuKur, kapatmayiKur } from './arama.js';
import { sonuclariKur } from './sonuclar.js';
import { gorusmeleriBagla } from './gorusme_gorunumu.js';
import {
  bugunuGoster, bugunuKur, siralamayiKur, siralamayiTazele, takipListesiniBagla, takvimeAktar
} from './takip_gorunumu.js';
import { kaliciligiIste, kaliciligiOku, yedekAlindi, yedekDugmeleriniKur } from './yedek_gorunumu.js';
import {
  ILK_SATIRLAR, defterSuzgecleriniKur, defteriGoster, geriAlmayiKur, ilkSatirlariGoster, isaretleriGoster, kaydedilemedi,
  listeyiGoster, satiriTazele, sayilariGoster, sonucDugmeleriniKur
} from './defter_gorunumu.js';
import { ekipIsaretleriniBagla } from './ekip_isaretleri.js';
import { ekipAdaylariniKur } from './ekip_adaylari.js';
import { ekipCatismalariniKur } from './ekip_catismalari.js';
import { ekibiBaslat } from './ekip_baglanti.js';
import { ekipPenceresiniKur } from './ekip_gorunumu.js';

// A file up to this size is read whole, in whatever encoding it was saved
// (Excel's); a larger one, as every large backup of the book is, is read
// in parts of PARCA bytes (it must then be UTF-8, as the book writes), so
// that a book of any size can be restored from its own backup.
var EN_BUYUK_DOSYA = 20 * 1024 * 1024;
var PARCA = 4 * 1024 * 1024;
export var acilisSuresi = null;  // when the book was open and shown, in ms since the page began
export var ilkSatirSuresi = null;  // when its first rows were, before the rest of it was read

// Reads a file into the book and shows the book as it then is.
export function iceAktar(metin) {
  return defteriIceAktar(metin).then(function (s) {
    if (s.eklenen) kaliciligiIste();
    defteriGoster();
    return s;
  });
}

// Reads a large file in parts into the book; `ilerleme(oran)` is told how
// far it got. Resolves with the counts; a file that ends before its backup
// does is reported with what was merged until then.
function parcaParcaIceAktar(dosya, ilerleme) {
  var cozucu = new window.TextDecoder('utf-8', { fatal: true });
  var sonuc = yeniIceAktarma();
  var parcalayici = null;
  var yer = 0;
  function sonraki() {
    if (yer >= dosya.size) {
      var son = parcalayici.ekle(cozucu.decode());
      var bitis = parcalayici.bitir();  // a CSV's last row, or whether a backup ended whole
      return parcayiIceAktar(son, sonuc).then(function () {
        return typeof bitis === 'object' ? parcayiIceAktar(bitis, sonuc) : null;
      }).then(function () {
        return iceAktarmayiBitir(sonuc);
      }).then(function (s) {
        s.yarim = bitis === false;
        return s;
      });
    }
    var bas = yer;
    yer = Math.min(dosya.size, yer + PARCA);
    var utf8Degil = 'Büyük dosya UTF-8 değil; en çok 20 MB olan dosyalar başka kodlamayla da okunur.';
    return dosya.slice(bas, yer).arrayBuffer().then(function (bayt) {
      var ilk = new Uint8Array(bayt, 0, Math.min(2, bayt.byteLength));
      // UTF-16 reads as UTF-8 without an error (its zero bytes are valid): told by its byte order mark.
      if (!parcalayici && ilk.length === 2 && (ilk[0] === 0xFF && ilk[1] === 0xFE || ilk[0] === 0xFE && ilk[1] === 0xFF)) {
        throw new Error(utf8Degil);
      }
      var metin;
      try { metin = cozucu.decode(bayt, { stream: true }); } catch (e) {
        throw new Error(utf8Degil);
      }
      if (!parcalayici) {
        metin = metin.replace(/^\uFEFF/, '');
        parcalayici = /^\s*[[{]/.test(metin) ? yedekParcalayici() : csvParcalayici();
      }
      return parcayiIceAktar(parcalayici.ekle(metin), sonuc);
    }).then(function () {
      ilerleme(yer / dosya.size);
      return sonraki();
    });
  }
  // A failure after some parts were merged says what the book now holds.
  return defterDeposu.hazir.then(sonraki).catch(function (e) {
    if (!sonuc.eklenen && !sonuc.guncellenen) throw e;
    return iceAktarmayiBitir(sonuc).then(function (s) {
      defteriGoster();
      var hata = new Error((e && e.message) || String(e));
      hata.sonuc = s;
      throw hata;
    });
  });
}

// A backup is the book's file as JSON; taking one, or the CSV, is remembered.
function yedekAl() {
  indir(defterJson(), defterDosyaAdi('json'), 'application/json');
  yedekAlindi();
  mesajVer('defter-mesaji', 'Defterin yedeği indirildi: ' + defterDosyaAdi('json'));
}

var buArama = aramaFormunuKur();
sonuclariKur(buArama);
kapatmayiKur();

defterDeposu.uyar = hataGoster;
digerSekmeleriDinle(defteriGoster, function (e) { hataGoster('Defter okunamadı: ' + defterHatasi(e)); });
defterSuzgecleriniKur();
sonucDugmeleriniKur();
takipListesiniBagla({ satiriTazele: satiriTazele, kaydedilemedi: kaydedilemedi, listeyiGoster: listeyiGoster });
gorusmeleriBagla(function (anahtar) {
  satiriTazele(anahtar);
  sayilariGoster();
  isaretleriGoster();
  bugunuGoster();
  siralamayiTazele();
});
siralamayiKur();
bugunuKur();
geriAlmayiKur();
yedekDugmeleriniKur(yedekAl);
// Colleagues' marks, the team's leads not in my book and the conflicts follow the team's sync once it runs.
ekipIsaretleriniBagla({ satiriTazele: satiriTazele, listeyiGoster: listeyiGoster, defteriGoster: defteriGoster });
ekipAdaylariniKur(defteriGoster);
ekipCatismalariniKur();

bul('defter-csv').addEventListener('click', function () {
  indir(defterCsv(), defterDosyaAdi('csv'), 'text/csv;charset=utf-8');
  yedekAlindi();
  mesajVer('defter-mesaji', 'Defter CSV olarak indirildi: ' + defterDosyaAdi('csv'));
});
bul('defter-yedek').addEventListener('click', yedekAl);
bul('takvime-aktar').addEventListener('click', takvimeAktar);

var dosyaGirdisi = bul('defter-dosya');
bul('defter-ice-aktar').addEventListener('click', function () { dosyaGirdisi.click(); });
dosyaGirdisi.addEventListener('change', function () {
  var dosya = dosyaGirdisi.files && dosyaGirdisi.files[0];
  dosyaGirdisi.value = '';
  if (!dosya) return;
  mesajVer('defter-mesaji', 'İçe aktarılıyor…');
  var kodlama = '';
  var okuma = dosya.size > EN_BUYUK_DOSYA ? parcaParcaIceAktar(dosya, function (oran) {
    mesajVer('defter-mesaji', 'İçe aktarılıyor… %' + Math.floor(oran * 100));
  }).then(function (s) {
    if (s.eklenen) kaliciligiIste();
    defteriGoster();
    return s;
  }) : dosya.arrayBuffer().then(function (bayt) {
    var okunan = dosyaMetni(bayt);
    kodlama = okunan.kodlama;
    return iceAktar(okunan.metin);
  });
  okuma.then(function (s) {
    mesajVer('defter-mesaji', (s.yarim ? 'Dosyanın sonu eksik; okunabilen kısmı alındı. ' : '') + iceAktarmaRaporu(s),
             !!s.yarim);
  }, function (e) {
    var dosyaHatasi = e instanceof SyntaxError || !(e && e.name && e.name !== 'Error');
    var neden = e instanceof SyntaxError ? 'Dosya okunamadı: geçerli bir CSV ya da JSON değil.' :
        !dosyaHatasi ? defterHatasi(e) : (e && e.message) || 'bilinmeyen hata';
    // What the file was read as: for a file saved in an encoding of its
    // own, that tells why its columns were not found.
    if (dosyaHatasi && kodlama) neden += ' (Dosya ' + kodlama + ' olarak okundu.)';
    if (e && e.sonuc) {
      mesajVer('defter-mesaji', 'İçe aktarma yarıda kaldı: ' + e.message + ' ' + iceAktarmaRaporu(e.sonuc), true);
      return;
    }
    mesajVer('defter-mesaji', 'İçe aktarılamadı: ' + neden + ' Defter değişmedi.', true);
  });
});

bul('defter').hidden = false;
kaliciligiOku();
defterDeposu.hazir = defteriAc(function () {
  ilkSatirlariGoster();
  ilkSatirSuresi = performance.now();
}, ILK_SATIRLAR).then(function () {
  defteriGoster();
  acilisSuresi = performance.now();
}, function (e) {
  hataGoster('Defter açılamadı: ' + defterHatasi(e) + ' Bu tarayıcıda aday saklanamıyor; CSV indir ile kaydedebilirsiniz.');
  defteriGoster();
});
// The team's book, when the rep is connected to a team; without one only the "Ekip" button shows.
ekipPenceresiniKur();
ekibiBaslat(defteriGoster);

// The wiring: ties the other files to the page's elements in the order the page comes up, and opens the book.

var EN_BUYUK_DOSYA = 20 * 1024 * 1024;
var acilisSuresi = null;  // when the book was open and shown, in ms since the page began

// Reads a file into the book and shows the book as it then is.
function iceAktar(metin) {
  return defteriIceAktar(metin).then(function (s) {
    if (s.eklenen) kaliciligiIste();
    defteriGoster();
    return s;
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
defterListesi.satiriTazele = function (anahtar) {
  var tr = satirlar.get(anahtar);
  if (tr) satiriGuncelle(tr, anahtar);
};
defterListesi.kaydedilemedi = function (anahtar, degisiklik, hata) {
  kaydedilemedi(anahtar, degisiklik, hata, satirlar.get(anahtar));
};
defterListesi.hataGoster = hataGoster;
gorusmeGorunumu.hataGoster = hataGoster;
gorusmeGorunumu.degisti = function (anahtar) {
  defterListesi.satiriTazele(anahtar);
  sayilariGoster();
  isaretleriGoster();
  bugunuGoster();
  siralamayiTazele();
};
defterListesi.listeyiGoster = listeyiGoster;
siralamayiKur();
bugunuKur();
yedekDugmeleriniKur(yedekAl);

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
  if (dosya.size > EN_BUYUK_DOSYA) {
    mesajVer('defter-mesaji', 'Dosya çok büyük (en çok 20 MB).', true);
    return;
  }
  mesajVer('defter-mesaji', 'İçe aktarılıyor…');
  var kodlama = '';
  dosya.arrayBuffer().then(function (bayt) {
    var okunan = dosyaMetni(bayt);
    kodlama = okunan.kodlama;
    return iceAktar(okunan.metin);
  }).then(function (s) {
    mesajVer('defter-mesaji', iceAktarmaRaporu(s));
  }, function (e) {
    var dosyaHatasi = e instanceof SyntaxError || !(e && e.name && e.name !== 'Error');
    var neden = e instanceof SyntaxError ? 'Dosya okunamadı: geçerli bir CSV ya da JSON değil.' :
        !dosyaHatasi ? defterHatasi(e) : (e && e.message) || 'bilinmeyen hata';
    // What the file was read as: for a file saved in an encoding of its
    // own, that tells why its columns were not found.
    if (dosyaHatasi && kodlama) neden += ' (Dosya ' + kodlama + ' olarak okundu.)';
    mesajVer('defter-mesaji', 'İçe aktarılamadı: ' + neden + ' Defter değişmedi.', true);
  });
});

bul('defter').hidden = false;
kaliciligiOku();
defterDeposu.hazir = defteriAc().then(function () {
  defteriGoster();
  acilisSuresi = performance.now();
}, function (e) {
  hataGoster('Defter açılamadı: ' + defterHatasi(e) + ' Bu tarayıcıda aday saklanamıyor; CSV indir ile kaydedebilirsiniz.');
  defteriGoster();
});

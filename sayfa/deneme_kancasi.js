// Only in the test build's page: the page's own functions for the Chromium tests and the benchmarks.

window.dorvek = {
  sonucCsv: function () { return csvOlustur(sonucSatirlariTablosu()); },
  sonucTsv: function () { return tsvOlustur(sonucSatirlariTablosu()); },
  sonucDosyaAdi: sonucDosyaAdi,
  csvOlustur: csvOlustur,
  hucreyiCoz: hucreyiCoz,
  telefonuBicimle: telefonuBicimle,
  defter: {
    hazir: function () { return defterDeposu.hazir; },
    acilisSuresi: function () { return acilisSuresi; },
    csv: defterCsv,
    json: defterJson,
    iceAktar: function (metin) { return iceAktar(metin).then(iceAktarmaRaporu); },
    bugunuCiz: bugunuYenidenCiz,
    anahtar: anahtarBul,
    katla: katla
  }
};

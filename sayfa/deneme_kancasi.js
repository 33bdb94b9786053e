// Only in the test build's page, whose entry it is: the page as it ships, then the page's own functions for the
// Chromium tests and the benchmarks.

import { acilisSuresi, iceAktar, ilkSatirSuresi } from './betik/baglanti.js';
import { csvOlustur, hucreyiCoz, katla, telefonuBicimle, tsvOlustur } from './betik/metin.js';
import { anahtarBul } from './betik/defter_modeli.js';
import { defterCsv, defterJson, iceAktarmaRaporu } from './betik/defter_aktarim.js';
import { defterDeposu } from './betik/defter_deposu.js';
import { sonucDosyaAdi, sonucSatirlariTablosu } from './betik/sonuclar.js';
import { bugunuYenidenCiz } from './betik/takip_gorunumu.js';
import { ekipDurumu } from './betik/ekip_durumu.js';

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
    ilkSatirSuresi: function () { return ilkSatirSuresi; },
    csv: defterCsv,
    json: defterJson,
    iceAktar: function (metin) { return iceAktar(metin).then(iceAktarmaRaporu); },
    bugunuCiz: bugunuYenidenCiz,
    anahtar: anahtarBul,
    katla: katla
  },
  // The team's connection as the page holds it: the running sync (its documents, conflicts, writes), the rep.
  ekip: function () { return ekipDurumu; }
};

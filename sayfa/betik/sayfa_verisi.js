// What the program owns and the page follows: the result record's columns and the finder's timings.

// The columns of a business found, in the order of the table and of every
// export; the header texts are those of the CSV files.
var ALANLAR = ['firma_adi', 'puan', 'telefon', 'mail', 'durum', 'link'];
var BASLIKLAR = ['Firma Adı', 'Puan', 'Telefon', 'E-posta', 'Durum', 'Harita Bağlantısı'];

// The finder waits 4 s after the result page, then 2 s for each listing it
// opens, up to 15.
var SABIT_BEKLEME_SN = 4;
var ILAN_BASINA_SN = 2;
var EN_COK_ILAN = 15;

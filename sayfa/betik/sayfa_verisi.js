// What the program owns and the page follows: the result record's columns and the finder's timings, from the template's data.

var SAYFA_VERISI = JSON.parse(document.querySelector('meta[name="dorvek-verisi"]').content);

// The fields of a business found, in the order of the table and of every
// export, and the header texts of the exported files.
export var ALANLAR = SAYFA_VERISI.alanlar;
export var BASLIKLAR = SAYFA_VERISI.dosya_basliklari;

// The finder waits after the result page, then for each listing it opens,
// up to a most.
export var SABIT_BEKLEME_SN = SAYFA_VERISI.ilk_bekleme_ms / 1000;
export var ILAN_BASINA_SN = SAYFA_VERISI.tiklama_beklemesi_ms / 1000;
export var EN_COK_ILAN = SAYFA_VERISI.en_cok_ilan;

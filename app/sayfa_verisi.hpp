#pragma once
// What the page takes from the program besides a search's answer: the
// record's columns and the finder's timings, so that the page never
// repeats them.

#include <string>

namespace app::ic {

// As JSON: "alanlar" (the field names in order), "dosya_basliklari" (the
// header texts of the exported files), "ilk_bekleme_ms",
// "tiklama_beklemesi_ms" and "en_cok_ilan" (the finder's wait after the
// result page, its wait per listing, and the most listings it opens). The
// page reads it from a meta element of the template, escaped as any value.
std::string sayfa_verisi();

}  // namespace app::ic

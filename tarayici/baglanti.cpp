#include "tarayici/baglanti.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace tarayici::ic {

using platform::hata;

std::string metne_cevir(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

const json& alan(const json& j, const char* ad) {
  static const json YOK;
  if (!j.is_object()) return YOK;
  auto it = j.find(ad);
  return it == j.end() ? YOK : *it;
}

std::string metin_alani(const json& j, const char* ad) {
  const json& a = alan(j, ad);
  return a.is_string() ? a.get<std::string>() : std::string();
}

std::string oturumu(const json& ileti) { return metin_alani(ileti, "sessionId"); }

namespace {

// The value of the four hexadecimal digits at `metin[i]`, or -1.
int onaltilik_dort(std::string_view metin, size_t i) {
  if (i + 4 > metin.size()) return -1;
  int deger = 0;
  for (size_t j = i; j < i + 4; ++j) {
    const char c = metin[j];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return -1;
    deger = deger * 16 + d;
  }
  return deger;
}

bool yuksek_vekil(int c) { return c >= 0xD800 && c <= 0xDBFF; }
bool dusuk_vekil(int c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string yalniz_vekilleri_onar(std::string_view metin) {
  std::string sonuc;
  sonuc.reserve(metin.size());
  size_t i = 0;
  while (i < metin.size()) {
    const size_t ters = metin.find('\\', i);
    if (ters == std::string_view::npos || ters + 1 >= metin.size()) break;
    sonuc.append(metin, i, ters - i);
    i = ters;
    if (metin[i + 1] != 'u') {
      // Any other escape, "\\" included, is two characters as it is.
      sonuc.append(metin, i, 2);
      i += 2;
      continue;
    }
    const int c = onaltilik_dort(metin, i + 2);
    if (yuksek_vekil(c) && i + 7 < metin.size() && metin[i + 6] == '\\' && metin[i + 7] == 'u' &&
        dusuk_vekil(onaltilik_dort(metin, i + 8))) {
      sonuc.append(metin, i, 12);  // a whole pair
      i += 12;
    } else if (yuksek_vekil(c) || dusuk_vekil(c)) {
      sonuc += "\\ufffd";
      i += 6;
    } else {
      sonuc.append(metin, i, 2);
      i += 2;
    }
  }
  sonuc.append(metin, i);
  return sonuc;
}

baglanti::baglanti(bayt_borusu& boru, std::chrono::milliseconds komut_suresi)
    : boru_(boru), komut_suresi_(komut_suresi) {}

void baglanti::kir(const std::string& neden) {
  kirik_ = neden;
  throw hata(kirik_);
}

void baglanti::kullanilabilir_olmali(const std::string& oturum) const {
  if (!kirik_.empty()) throw hata(kirik_);
  if (oturum.empty()) return;
  if (auto it = biten_oturumlar_.find(oturum); it != biten_oturumlar_.end()) throw hata(it->second);
}

long long baglanti::gonder(const std::string& yontem, const json& parametre, const std::string& oturum,
                           saat::time_point son) {
  son = sinirla(son);
  kullanilabilir_olmali(oturum);
  long long kimlik = ++son_kimlik_;
  json ileti = {
      {"id", kimlik}, {"method", yontem}, {"params", parametre.is_null() ? json::object() : parametre}};
  if (!oturum.empty()) ileti["sessionId"] = oturum;
  std::string metin = metne_cevir(ileti);
  if (iz_ != nullptr) iz_->gonderildi(metin);
  metin.push_back('\0');
  switch (boru_.yaz(metin, son)) {
    case platform::boru_durumu::tamam:
      return kimlik;
    case platform::boru_durumu::zaman_asimi:
      throw zaman_asimi_hatasi("Chromium '" + yontem + "' komutunu zamanında almadı");
    case platform::boru_durumu::kapandi:
      break;
  }
  kir(KOPUKLUK_MESAJI);
}

// One whole message: a reply or an event. Events are looked at as soon as
// they are read, whoever waits, so that a dialog or a crash never waits for
// the one operation that happens to care.
json baglanti::ileti_al(const std::string& yontem, saat::time_point son) {
  for (;;) {
    size_t nul = tampon_.find('\0', taranan_);
    if (nul != std::string::npos) {
      const std::string_view metin(tampon_.data(), nul);
      json ileti = json::parse(metin, nullptr, false);
      // A page's text may hold half of a UTF-16 pair (a script can make
      // any string), which Chromium sends as the escape of that half alone
      // and which no UTF-8 can hold. It is read as U+FFFD.
      if (ileti.is_discarded() && metin.find("\\u") != std::string_view::npos) {
        ileti = json::parse(yalniz_vekilleri_onar(metin), nullptr, false);
      }
      // Chromium escapes every letter beyond ASCII; the trace shows the
      // page's texts in their own letters, the same values.
      if (iz_ != nullptr) iz_->alindi(ileti.is_discarded() ? std::string(metin) : metne_cevir(ileti));
      tampon_.erase(0, nul + 1);
      taranan_ = 0;
      if (ileti.is_discarded() || !ileti.is_object()) kir("Chromium'dan anlaşılamayan bir ileti geldi");
      if (!ileti.contains("id")) {
        ++okunan_olay_;
        olaya_bak(ileti);
      }
      return ileti;
    }
    taranan_ = tampon_.size();
    switch (boru_.oku(tampon_, son)) {
      case platform::boru_durumu::tamam:
        continue;
      case platform::boru_durumu::zaman_asimi:
        throw zaman_asimi_hatasi("Chromium '" + yontem + "' komutuna zamanında yanıt vermedi");
      case platform::boru_durumu::kapandi:
        kir(KOPUKLUK_MESAJI);
    }
  }
}

// A page that opens alert(), confirm() or prompt() stops its scripts until
// the dialog is answered, and every command to it would hang. Nobody is
// there to read it, so it is dismissed; a "leave this page?" question is
// accepted, so that a navigation goes on.
//
// A page whose renderer has crashed never answers again; without a note of
// it every command to it would wait for its whole time-out.
void baglanti::olaya_bak(const json& olay) {
  const std::string yontem = metin_alani(olay, "method");
  const json& parametre = alan(olay, "params");
  if (yontem == "Page.javascriptDialogOpening") {
    bool ayrilma = metin_alani(parametre, "type") == "beforeunload";
    gonder("Page.handleJavaScriptDialog", {{"accept", ayrilma}}, oturumu(olay), saat::now() + komut_suresi_);
  } else if (yontem == "Inspector.targetCrashed") {
    biten_oturumlar_.emplace(oturumu(olay), "Sayfa çöktü (Chromium'un sayfa süreci sona erdi)");
  } else if (yontem == "Target.detachedFromTarget") {
    biten_oturumlar_.emplace(metin_alani(parametre, "sessionId"), "Sayfa kapandı");
  }
}

void baglanti::olay_sakla(json ileti) {
  olaylar_.push_back({okunan_olay_, std::move(ileti)});
  if (olaylar_.size() > OLAY_SINIRI) olaylar_.pop_front();
}

void baglanti::islem_basladi(const std::string& oturum) {
  if (kirik_.empty()) {
    try {
      const saat::time_point son = saat::now() + ONCEKILERI_OKUMA_SURESI;
      do {
        json ileti = ileti_al("", saat::now());
        if (!ileti.contains("id")) olay_sakla(std::move(ileti));
      } while (saat::now() < son);
    } catch (const zaman_asimi_hatasi&) {
      // Nothing more has come.
    }
  }
  islem_baslari_[oturum] = okunan_olay_;
}

unsigned long long baglanti::islem_basi(const std::string& oturum) const {
  auto it = islem_baslari_.find(oturum);
  return it == islem_baslari_.end() ? 0 : it->second;
}

json baglanti::yanit_bekle(long long kimlik, const std::string& yontem, const std::string& oturum,
                           saat::time_point son) {
  return yanitlari_bekle({kimlik}, {yontem}, oturum, son).front();
}

std::vector<json> baglanti::yanitlari_bekle(const std::vector<long long>& kimlikler,
                                            const std::vector<std::string>& yontemler,
                                            const std::string& oturum, saat::time_point son) {
  son = sinirla(son);
  std::vector<json> sonuclar(kimlikler.size());
  std::vector<bool> geldi(kimlikler.size(), false);
  std::optional<komut_hatasi> ilk_ret;
  size_t ret_sirasi = kimlikler.size();
  for (size_t kalan = kimlikler.size(); kalan > 0;) {
    const size_t beklenen = static_cast<size_t>(std::find(geldi.begin(), geldi.end(), false) - geldi.begin());
    json ileti = ileti_al(yontemler[beklenen], son);
    auto id = ileti.find("id");
    if (id == ileti.end()) {
      olay_sakla(std::move(ileti));
      kullanilabilir_olmali(oturum);
      // Events that never stop (a dialog opened again as soon as it is
      // answered) must not keep the wait from its end.
      if (saat::now() >= son) {
        throw zaman_asimi_hatasi("Chromium '" + yontemler[beklenen] + "' komutuna zamanında yanıt vermedi");
      }
      continue;
    }
    // The late reply of a command given up on, or of one sent without
    // waiting: nobody wants it any more.
    if (!id->is_number_integer()) continue;
    auto yer = std::find(kimlikler.begin(), kimlikler.end(), id->get<long long>());
    if (yer == kimlikler.end()) continue;
    const size_t i = static_cast<size_t>(yer - kimlikler.begin());
    if (geldi[i]) continue;
    geldi[i] = true;
    --kalan;
    if (auto h = ileti.find("error"); h != ileti.end()) {
      std::string neden = metin_alani(*h, "message");
      if (neden.empty()) neden = metne_cevir(*h);
      if (i < ret_sirasi) {
        ret_sirasi = i;
        ilk_ret.emplace("Chromium '" + yontemler[i] + "' komutunu yerine getirmedi: " + neden);
      }
      continue;
    }
    const json& sonuc = alan(ileti, "result");
    sonuclar[i] = sonuc.is_object() ? sonuc : json::object();
  }
  if (ilk_ret) throw *ilk_ret;
  return sonuclar;
}

std::vector<json> baglanti::komutlar(const std::vector<std::pair<std::string, json>>& liste,
                                     const std::string& oturum, std::chrono::milliseconds sure) {
  auto son = saat::now() + (sure > sure.zero() ? sure : komut_suresi_);
  std::vector<long long> kimlikler;
  std::vector<std::string> yontemler;
  try {
    for (const auto& [yontem, parametre] : liste) {
      yontemler.push_back(yontem);
      kimlikler.push_back(gonder(yontem, parametre, oturum, son));
    }
    return yanitlari_bekle(kimlikler, yontemler, oturum, son);
  } catch (const zaman_asimi_hatasi& z) {
    kir(std::string(z.what()) + "; tarayıcı yanıt vermiyor");
  }
}

json baglanti::komut(const std::string& yontem, const json& parametre, const std::string& oturum,
                     std::chrono::milliseconds sure) {
  auto son = saat::now() + (sure > sure.zero() ? sure : komut_suresi_);
  try {
    return yanit_bekle(gonder(yontem, parametre, oturum, son), yontem, oturum, son);
  } catch (const zaman_asimi_hatasi& z) {
    kir(std::string(z.what()) + "; tarayıcı yanıt vermiyor");
  }
}

void baglanti::olay_bekle(const std::string& oturum, unsigned long long esik,
                          const std::function<bool(const json&)>& uygun, const std::string& ne_icin,
                          saat::time_point son) {
  son = sinirla(son);
  kullanilabilir_olmali(oturum);
  for (auto it = olaylar_.begin(); it != olaylar_.end(); ++it) {
    if (it->sira > esik && oturumu(it->ileti) == oturum && uygun(it->ileti)) {
      olaylar_.erase(it);
      return;
    }
  }
  for (;;) {
    json ileti = ileti_al(ne_icin, son);
    if (ileti.contains("id")) continue;  // a reply nobody waits for any more
    if (oturumu(ileti) == oturum && uygun(ileti)) return;
    olay_sakla(std::move(ileti));
    kullanilabilir_olmali(oturum);
    if (saat::now() >= son) throw zaman_asimi_hatasi("Chromium'dan '" + ne_icin + "' zamanında gelmedi");
  }
}

void baglanti::olaylari_unut(const std::string& oturum) {
  std::erase_if(olaylar_, [&](const olay& o) { return oturumu(o.ileti) == oturum; });
}

}  // namespace tarayici::ic

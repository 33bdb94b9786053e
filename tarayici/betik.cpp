/*
 * Runs JavaScript on a page's element and turns the DevTools reply into a plain value or a thrown
 * hata. A refused command and a script that threw arrive differently: the first as komut_hatasi,
 * the second inside an ordinary reply, which betik_sonucu must check.
 */
#include "tarayici/betik.hpp"

#include <utility>

namespace tarayici::ic {

using platform::hata;

std::optional<std::string> oznitelik_degeri(const json& deger) {
  // An empty string still counts as a value; anything but a string gives nullopt.
  if (!deger.is_string()) return std::nullopt;
  return deger.get<std::string>();
}

std::string js_metni(const std::string& s) { return metne_cevir(json(s)); }

// The reference may point into `yanit`, so keep the reply alive while using it.
const json& betik_sonucu(const json& yanit, const std::string& on, const std::string& son) {
  const json& ayrinti = alan(yanit, "exceptionDetails");
  if (ayrinti.is_null()) return alan(yanit, "result");
  std::string neden = metin_alani(alan(ayrinti, "exception"), "description");
  if (!neden.empty()) {
    // "Error: x\n at f" gives "Error: x"; without a line break, find returns npos and the whole
    // text stays.
    neden = neden.substr(0, neden.find('\n'));
  } else {
    neden = metin_alani(ayrinti, "text");
    if (neden.empty()) neden = "bilinmeyen hata";
  }
  throw hata(on + neden + son);
}

json ogede_calistir(baglanti& bag, const std::string& oturum, const oge& o, const char* fonksiyon,
                    json argumanlar) {
  json yanit;
  try {
    yanit = bag.komut("Runtime.callFunctionOn",
                      {{"objectId", o.nesne_kimligi},
                       {"functionDeclaration", fonksiyon},
                       {"arguments", std::move(argumanlar)},
                       {"returnByValue", true}},
                      oturum);
  } catch (const komut_hatasi& h) {
    // Typically the page has moved to another document since the element
    // was found.
    throw hata(std::string("Öğeye ulaşılamadı: ") + h.what());
  }
  return alan(betik_sonucu(yanit, "Öğe üzerinde betik hatası: "), "value");
}

}  // namespace tarayici::ic

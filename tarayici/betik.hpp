#pragma once
// Internal to the driver: running JavaScript in a page and reading what it
// gives back, shared by the page's operations (sayfa.cpp) and those on its
// elements (oge.cpp).

#include <optional>
#include <string>

#include "tarayici/baglanti.hpp"
#include "tarayici/tarayici.hpp"

namespace tarayici::ic {

// A JavaScript string literal holding exactly `s` (JSON strings are valid
// JavaScript).
std::string js_metni(const std::string& s);

// The result of a Runtime.evaluate or Runtime.callFunctionOn; when the
// script threw, throws `on` + what it threw (its first line) + `son`.
const json& betik_sonucu(const json& yanit, const std::string& on, const std::string& son = "");

// Runs `fonksiyon` in the page of `oturum` with the element as `this` and
// returns the value it gives. Throws "Öğeye ulaşılamadı" when the element
// is gone (its document replaced).
json ogede_calistir(baglanti& bag, const std::string& oturum, const oge& o, const char* fonksiyon,
                    json argumanlar = json::array());

// An attribute's value as getAttribute gave it: nullopt for null (no such
// attribute).
std::optional<std::string> oznitelik_degeri(const json& deger);

}  // namespace tarayici::ic

// The team routes' pure rules: the server's address, the team's name, and
// which requests the forwarding route passes on.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adres/adres.hpp"
#include "app/ekip_ic.hpp"

namespace app::ekip::ic {

std::optional<std::string> sunucu_adresi(const std::string& metin) {
  std::string adres = metin;
  while (!adres.empty() && (adres.back() == ' ' || adres.back() == '/')) adres.pop_back();
  while (!adres.empty() && adres.front() == ' ') adres.erase(0, 1);
  const std::string kucuk = adres::ascii_kucuk_harfle(adres);
  bool guvenli = kucuk.starts_with("https://");
  if (!guvenli && !kucuk.starts_with("http://")) return std::nullopt;
  const size_t bas = kucuk.find("//") + 2;
  if (adres.find_first_of("?#@\\ \t\r\n") != std::string::npos) return std::nullopt;
  const size_t yol = kucuk.find('/', bas);
  const std::string makine = kucuk.substr(bas, yol == std::string::npos ? std::string::npos : yol - bas);
  if (makine.empty()) return std::nullopt;
  // The host without its port; an IPv6 literal keeps its brackets.
  std::string ad = makine;
  if (ad.front() == '[') {
    const size_t kapanis = ad.find(']');
    if (kapanis == std::string::npos) return std::nullopt;
    ad = ad.substr(0, kapanis + 1);
  } else if (const size_t iki_nokta = ad.find(':'); iki_nokta != std::string::npos) {
    ad = ad.substr(0, iki_nokta);
  }
  if (ad.empty()) return std::nullopt;
  // Plain http carries the rep's password readable by anyone on the path,
  // so it is taken only for a server on this very machine.
  if (!guvenli && ad != "127.0.0.1" && ad != "localhost" && ad != "[::1]") return std::nullopt;
  return adres;
}

bool ekip_adi_gecerli_mi(const std::string& ad) {
  if (ad.empty() || ad.size() > 238 || ad[0] < 'a' || ad[0] > 'z') return false;
  for (char c : ad) {
    const bool uygun = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '(' ||
                       c == ')' || c == '+' || c == '-' || c == '/';
    if (!uygun) return false;
  }
  return true;
}

namespace {

int onaltilik(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The percent-decoded text; nullopt for a malformed escape or a NUL.
std::optional<std::string> cozulmus(std::string_view s) {
  std::string sonuc;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      sonuc += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    const int y = onaltilik(s[i + 1]);
    const int d = onaltilik(s[i + 2]);
    if (y < 0 || d < 0) return std::nullopt;
    const char c = static_cast<char>(y * 16 + d);
    if (c == '\0') return std::nullopt;
    sonuc += c;
    i += 2;
  }
  return sonuc;
}

std::vector<std::string_view> parcalar(std::string_view yol, char ayrac) {
  std::vector<std::string_view> p;
  size_t bas = 0;
  while (true) {
    const size_t son = yol.find(ayrac, bas);
    p.push_back(yol.substr(bas, son == std::string_view::npos ? std::string_view::npos : son - bas));
    if (son == std::string_view::npos) break;
    bas = son + 1;
  }
  return p;
}

bool biri(const std::string& yontem, std::initializer_list<const char*> izinli) {
  for (const char* y : izinli) {
    if (yontem == y) return true;
  }
  return false;
}

}  // namespace

bool iletilir_mi(const std::string& yontem, const std::string& hedef) {
  const size_t soru = hedef.find('?');
  const std::string_view yol = std::string_view(hedef).substr(0, soru);
  const std::string_view sorgu =
      soru == std::string::npos ? std::string_view() : std::string_view(hedef).substr(soru + 1);
  if (yol != "/ekip" && !yol.starts_with("/ekip/")) return false;
  if (hedef.find('\\') != std::string::npos || hedef.find('#') != std::string::npos) return false;
  // Dot segments are refused in every spelling: a server or proxy on the
  // way that decodes the path would otherwise step out of the database.
  const std::optional<std::string> acik = cozulmus(yol);
  if (!acik || acik->find('\\') != std::string::npos) return false;
  for (std::string_view p : parcalar(*acik, '/')) {
    if (p == "." || p == "..") return false;
  }
  // A filter or view names a design document's function.
  for (std::string_view p : parcalar(sorgu, '&')) {
    const std::optional<std::string> ad = cozulmus(p.substr(0, p.find('=')));
    if (!ad) return false;
    if (*ad == "view") return false;
    if (*ad == "filter") {
      const size_t esit = p.find('=');
      const std::optional<std::string> deger =
          cozulmus(esit == std::string_view::npos ? std::string_view() : p.substr(esit + 1));
      if (!deger || (*deger != "_doc_ids" && *deger != "_selector")) return false;
    }
  }
  std::string_view geri = yol.substr(5);  // after "/ekip"
  if (geri.empty() || geri == "/") return biri(yontem, {"GET", "HEAD"});
  geri.remove_prefix(1);
  const std::vector<std::string_view> p = parcalar(geri, '/');
  for (std::string_view s : p) {
    if (s.empty()) return false;
  }
  const std::string ilk(p[0]);
  if (p.size() == 1) {
    if (ilk == "_changes" || ilk == "_all_docs") return biri(yontem, {"GET", "POST"});
    if (ilk == "_revs_diff" || ilk == "_bulk_docs" || ilk == "_bulk_get") return yontem == "POST";
    const std::optional<std::string> kimlik = cozulmus(ilk);
    // Every other name that begins with "_" is CouchDB's own (a design
    // document, _session, _security, _purge...), in any spelling.
    if (!kimlik || kimlik->empty() || (*kimlik)[0] == '_') return false;
    return biri(yontem, {"GET", "HEAD", "PUT", "DELETE"});
  }
  if (p.size() == 2 && ilk == "_local") return biri(yontem, {"GET", "PUT", "DELETE"});
  return false;
}

}  // namespace app::ekip::ic

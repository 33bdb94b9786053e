#pragma once
// What the web application's own files share: the page, the request guards and the routes' rules.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "app/app_ic.hpp"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace app::ic {

// ---- the page (sayfa.cpp) ----

struct sablon_onbellegi;

// The page's template, read from its folder at every request (a template
// fixed on disk shows at the next reload, and a broken one fails only the
// request that meets it), and what is made of the text read last, kept
// while the text stays the same. Owned by the routes; lives as long as
// their handlers.
class sablon_deposu {
 public:
  explicit sablon_deposu(std::filesystem::path klasor);
  ~sablon_deposu();
  sablon_deposu(const sablon_deposu&) = delete;
  sablon_deposu& operator=(const sablon_deposu&) = delete;

  // The page with no search yet (nullopt) or with its outcome. Throws
  // platform::hata when the template cannot be read, parsed or rendered.
  std::string sayfa(const std::optional<scraper::arama_sonucu>& arama,
                    const std::vector<urun_zeka::urun_onerisi>& onerilen_urunler);

 private:
  std::shared_ptr<const sablon_onbellegi> onbellek(std::string metin);

  const std::filesystem::path klasor_;
  const std::string
      sayfa_verisi_;  // what the page's script takes from the program, the same for every answer
  std::mutex kilit_;  // guards only the pointer below
  std::shared_ptr<const sablon_onbellegi> son_;
};

// Whether a multipart form has a field over FORM_SINIRI: such a form is
// known field by field only once it is read, so the limit is checked here.
bool cok_parcali_alan_fazla_buyuk_mu(const httplib::Request& istek);

// Whether `istek` would run a search: a post whose form has both fields.
bool arama_istegi_mi(const httplib::Request& istek);

// Answers GET and POST of "/": the page, with a search's outcome when the
// form has both fields. `vazgecildi_mi` tells the finder that nobody waits
// for the answer any more.
void sayfa_yaniti(const uygulama_ayarlari& ayarlar, sablon_deposu& sablon, const httplib::Request& istek,
                  httplib::Response& yanit, const std::function<bool()>& vazgecildi_mi);

// ---- the request guards (istek_denetimi.cpp) ----

// What a route takes, checked before its request is read any further.
struct rota_kurali {
  std::string_view yol;  // the exact path; with alt_yollar, every path under it too
  bool alt_yollar;
  std::string_view yontemler;  // the methods it answers, as Allow lists them ("GET, HEAD, POST")
  // The methods that act (run a search, end the program): never at the word
  // of another web site.
  std::string_view eylem_yontemleri;
  // Whether such an action may also come from the browser's own visit (an
  // address typed by hand or opened from another program).
  bool elle_acilabilir;
  std::size_t govde_siniri;  // the largest body
};

// The rule of the route that `yol` reaches, or null when none has one.
const rota_kurali* kural_bul(std::span<const rota_kurali> kurallar, std::string_view yol);

// The status that refuses `istek` on its size or framing before its body is
// read (body over `govde_siniri`, an url-encoded form over FORM_SINIRI, more
// than BASLIK_SINIRI headers, a body without a length or with two lengths),
// or 0.
int boyut_denetimi(const httplib::Request& istek, std::size_t govde_siniri);

// Every answer's headers that keep the page to itself: its content policy,
// no framing, no sniffing, no referrer. Those already set stay.
void guvenlik_basliklari(httplib::Response& yanit);

// The check of every request before its route: size, host, method and,
// for an action, where it comes from. True when it refused the request
// (the status set, the error answer fills in the page).
bool istegi_reddet(std::span<const rota_kurali> kurallar, int port, const httplib::Request& istek,
                   httplib::Response& yanit);

// Fills in every answer of 400 and above that has no body yet: the Turkish
// page of a refusal, a plain text for the others, the connection closed
// after a refusal whose body may not have been read.
void hata_yaniti(const httplib::Request& istek, httplib::Response& yanit);

// The short Turkish page for a request refused as it stands.
std::string ret_sayfasi(const char* baslik, const char* aciklama);

// What the rep is told, at start and on the page, when the program runs
// without its templates folder: most often a dorvek.exe double-clicked
// inside the zip, which Windows copies alone into a temporary folder.
inline constexpr const char* SABLON_KLASORU_YOK = "templates klasörü bulunamadı";
inline constexpr const char* SABLON_KLASORU_OGUDU =
    "DORVEK sayfasını programın yanındaki templates klasöründen okur. Zip dosyası açılmadan içinden "
    "çalıştırıldıysa bu klasör yoktur: zip dosyasını önce bir klasöre çıkarın (sağ tık, Tümünü ayıkla), "
    "sonra o klasördeki dorvek.exe'yi çalıştırın.";

}  // namespace app::ic

#pragma once
// Internal to the driver: the DevTools connection over a byte pipe. Messages
// are JSON ended by NUL; a command carries an id of ours and is answered by
// a reply with that id; everything else Chromium sends is an event, kept in
// order for later waits. The pipe is an interface so that the ordering rules
// can be exercised with scripted bytes as well as with a real Chromium.
//
// Once the pipe has closed, a message could not be read, or a command's
// reply has not come in time, the connection is broken: every later call
// fails at once with the same message. A page (session) whose renderer has
// crashed or that has been closed fails its own calls at once.
//
// Dialogs (alert, confirm, prompt, "leave this page?") are answered as soon
// as their event is read, since nobody is there to answer them.

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/alt_surec.hpp"
#include "platform/hata.hpp"
#include "tarayici/iz.hpp"

namespace tarayici::ic {

using json = nlohmann::json;
using saat = std::chrono::steady_clock;

// The deadline of a wait passed. Kept apart from other failures because a
// navigation turns it into its own time-out message.
class zaman_asimi_hatasi : public platform::hata {
 public:
  explicit zaman_asimi_hatasi(const std::string& mesaj) : hata(mesaj) {}
};

// Chromium answered a command with an error (an unknown object, a bad
// parameter): the browser itself is still fine.
class komut_hatasi : public platform::hata {
 public:
  explicit komut_hatasi(const std::string& mesaj) : hata(mesaj) {}
};

// The bytes between us and Chromium, with the meaning of platform::alt_surec's
// yaz and oku: `oku` appends at least one byte when it says `tamam`.
class bayt_borusu {
 public:
  virtual ~bayt_borusu() = default;
  virtual platform::boru_durumu yaz(std::string_view veri, saat::time_point son) = 0;
  virtual platform::boru_durumu oku(std::string& tampon, saat::time_point son) = 0;
};

// How long an operation's start may spend reading what Chromium sent
// before it: a page that keeps sending (a dialog opened again as soon as it
// is answered) must not hold it.
inline constexpr std::chrono::milliseconds ONCEKILERI_OKUMA_SURESI{100};

// Events nobody has waited for yet. A page can send many (frames, dialogs)
// while we wait for something else; only the recent ones can still matter.
inline constexpr size_t OLAY_SINIRI = 1000;

// The message of a connection whose other end has gone.
inline constexpr const char* KOPUKLUK_MESAJI =
    "Chromium beklenmedik şekilde kapandı; tarayıcıyla devam edilemiyor";

// The pipe carries UTF-8; a stray invalid byte in a caller's text must not
// make the message unsendable.
std::string metne_cevir(const json& j);

// The JSON text `metin` with every \u escape of a lone UTF-16 surrogate
// (a high half not followed by the escape of a low one, or a low half
// alone) made \ufffd; everything else, escaped backslashes and whole
// pairs included, stays as it is.
std::string yalniz_vekilleri_onar(std::string_view metin);

// Safe reading of Chromium's messages: a missing or differently typed
// member reads as null or empty, never as an exception of the JSON library.
const json& alan(const json& j, const char* ad);
std::string metin_alani(const json& j, const char* ad);

// The session a message belongs to; empty for the browser's own.
std::string oturumu(const json& ileti);

class baglanti {
 public:
  // `komut_suresi` bounds every command sent with komut().
  baglanti(bayt_borusu& boru, std::chrono::milliseconds komut_suresi);

  // Sends a command without waiting and returns its id.
  long long gonder(const std::string& yontem, const json& parametre, const std::string& oturum,
                   saat::time_point son);

  // Reads until the reply to command `kimlik`, sent to the page of
  // `oturum`, and returns its result; events on the way are kept. Throws
  // komut_hatasi when Chromium refused it, zaman_asimi_hatasi at `son`.
  json yanit_bekle(long long kimlik, const std::string& yontem, const std::string& oturum,
                   saat::time_point son);

  // The replies to several commands sent to the page of `oturum` one after
  // another, in whatever order they come, returned in the order sent.
  // Throws as yanit_bekle does; when several were refused, the first one's
  // refusal.
  std::vector<json> yanitlari_bekle(const std::vector<long long>& kimlikler,
                                    const std::vector<std::string>& yontemler, const std::string& oturum,
                                    saat::time_point son);

  // Several commands sent at once, without waiting for one reply before
  // the next command, and their replies, within the command time (or
  // `sure`, when given): for commands that must follow each other anyway. A
  // Chromium that lets the time pass is taken as hung.
  std::vector<json> komutlar(const std::vector<std::pair<std::string, json>>& liste,
                             const std::string& oturum = "",
                             std::chrono::milliseconds sure = std::chrono::milliseconds::zero());

  // One command and its reply within the command time (or `sure`, when
  // given). A Chromium that lets that pass is taken as hung: the connection
  // is broken.
  json komut(const std::string& yontem, const json& parametre = json::object(),
             const std::string& oturum = "",
             std::chrono::milliseconds sure = std::chrono::milliseconds::zero());

  // An operation of the page of `oturum` begins now. What Chromium has sent
  // already is read first, without waiting, so that an event reported
  // before the operation is not taken for one that the operation caused.
  void islem_basladi(const std::string& oturum);

  // How many events had been read when the latest operation of `oturum`
  // began (0 before any).
  unsigned long long islem_basi(const std::string& oturum) const;

  // Waits for an event of session `oturum`, among those read after the
  // first `esik` events, that `uygun` accepts, looking at the kept events
  // first, in the order they came. `uygun` sees every such event of that
  // session in order, so it may keep state. The accepted event is not kept.
  // Throws zaman_asimi_hatasi at `son` without breaking the connection.
  void olay_bekle(const std::string& oturum, unsigned long long esik,
                  const std::function<bool(const json&)>& uygun, const std::string& ne_icin,
                  saat::time_point son);

  // From now on no wait goes past `son`, whatever its own deadline (max:
  // none): a command whose reply has not come by then breaks the connection
  // as one that let the command time pass.
  void ust_sinir_koy(saat::time_point son) { ust_sinir_ = son; }
  saat::time_point ust_sinir() const { return ust_sinir_; }

  // From now on every message sent and read is written to `i` as well (none
  // when null). `i` must outlive the connection or be taken away first.
  void izle(iz* i) { iz_ = i; }

  // Drops the kept events of `oturum`.
  void olaylari_unut(const std::string& oturum);

  // Throws the connection's failure when it is broken, or the page's when
  // the page of `oturum` has crashed or gone.
  void kullanilabilir_olmali(const std::string& oturum = "") const;

  // Why the connection is broken; empty while it is not.
  const std::string& kirik() const { return kirik_; }

  // How many events are kept right now.
  size_t saklanan_olay() const { return olaylar_.size(); }

 private:
  struct olay {
    unsigned long long sira;  // its place in the order of all events read
    json ileti;
  };

  [[noreturn]] void kir(const std::string& neden);
  saat::time_point sinirla(saat::time_point son) const { return std::min(son, ust_sinir_); }
  json ileti_al(const std::string& yontem, saat::time_point son);
  void olaya_bak(const json& olay);
  void olay_sakla(json ileti);

  bayt_borusu& boru_;
  std::chrono::milliseconds komut_suresi_;
  iz* iz_ = nullptr;
  std::string tampon_;  // bytes read that do not yet end a message
  size_t taranan_ = 0;  // how much of `tampon_` is known to hold no NUL
  std::deque<olay> olaylar_;
  unsigned long long okunan_olay_ = 0;
  // For each page, how many events had been read when its latest operation
  // began: what the page reports after that is what the operation started.
  std::map<std::string, unsigned long long> islem_baslari_;
  long long son_kimlik_ = 0;
  std::string kirik_;
  saat::time_point ust_sinir_ = saat::time_point::max();
  // Pages that have crashed or gone, by session, with what to say about
  // them: the browser itself goes on.
  std::map<std::string, std::string> biten_oturumlar_;
};

}  // namespace tarayici::ic

#pragma once
// Our browser-automation driver: one headless Chromium spoken to over the
// DevTools protocol on --remote-debugging-pipe (commands on the child's fd 3,
// replies and events on its fd 4, each message JSON ended by NUL). No
// debugging port is ever opened.
//
// One `surucu` owns at most one Chromium process, its pipes and its fresh
// temporary profile directory. It is synchronous and used from one thread:
// a command is sent, then messages are read until its reply arrives; events
// seen on the way are kept for later waits. Every wait is bounded, so a hung
// or dead Chromium fails the operation instead of holding the caller; once
// Chromium has died or let a command time out, every later operation fails
// at once with the same message, until durdur. A page whose renderer has
// crashed fails its own operations at once; the browser goes on.
//
// Chromium dies with the thread that called baslat (and by itself when our
// end of its pipe closes), so it never outlives a program that ends at once.
// A page's alert/confirm/prompt dialogs are dismissed, since nobody is there
// to answer them and the page's scripts would stand still until then.
//
// All failures are thrown as platform::hata with a Turkish message (for a
// failed navigation, Chromium's own error text such as
// "net::ERR_NAME_NOT_RESOLVED" is part of it).

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/hata.hpp"

namespace tarayici {

// How long any single DevTools command may wait for its reply before the
// operation fails (navigation has its own time-out instead).
inline constexpr std::chrono::milliseconds KOMUT_ZAMAN_ASIMI{15000};

// How long a freshly started Chromium may take to answer its first command
// (a cold start on a slow disk is much slower than any later command).
inline constexpr std::chrono::milliseconds BASLAMA_ZAMAN_ASIMI{30000};

// How long Chromium may take to end once it has been asked to, before it is
// ended by force.
inline constexpr std::chrono::milliseconds KAPANMA_SURESI{3000};

// Removes what drivers of this program left in the temporary folder when
// the program ended before they could clean up (a close control that ends
// it at once, a signal, a crash): each profile directory of ours whose
// Chromium is gone, with Chromium's single-instance directory beside it.
// A folder that is not ours, or whose Chromium still runs or is still
// being started, is never touched. Never throws; takes as long as reading
// the temporary folder.
void artiklari_temizle();

// A load that had not reached its load event when its time-out passed (it
// is then stopped): the site answered too slowly, or not at all. A load
// that fails outright (no network, a name no DNS knows, a refused
// connection) throws platform::hata with Chromium's error text instead.
class yukleme_zaman_asimi : public platform::hata {
 public:
  explicit yukleme_zaman_asimi(const std::string& mesaj) : hata(mesaj) {}
};

class surucu;

namespace ic {
struct erisim;  // the driver's own files and tests (tarayici_ic.hpp)
}

// A reference to one element of a page: the DevTools remote object id. It
// keeps pointing at the element found (it is not looked up again), and dies
// with the element's document.
struct oge {
  std::string nesne_kimligi;
};

// A click made ready in an earlier step: the point a user would click, as
// sayfa::tikla finds it, and the element's attribute read just before
// (nullopt when it has none).
struct tiklama {
  // Why the element cannot be clicked there (tikla's message); empty when
  // it can.
  std::string engel;
  double x = 0, y = 0;
  std::optional<std::string> oznitelik;
};

// What sayfa::ilkine_bak saw of the page at one moment.
struct bakis {
  std::string adres;     // the address of the page's top-level document
  bool bulundu = false;  // an element matched the selector
  // That element has a non-empty box and is not visibility:hidden (or
  // collapse); outside the window counts as visible.
  bool gorunur = false;
  // Its attribute; nullopt when it has none or none matched.
  std::optional<std::string> oznitelik;
  // The click made ready on the element given to ilkine_bak for it; nullopt
  // when none was given or it could not be reached.
  std::optional<tiklama> sonraki;
};

// One tab of the browser, as a flattened DevTools session. Valid while its
// `surucu` has the browser open.
class sayfa {
 public:
  // Loads `adres` (following redirects) and returns at the load event of
  // the new document; a move within the current document returns at once.
  // Throws with Chromium's error text (e.g. net::ERR_CONNECTION_REFUSED)
  // when loading fails, and yukleme_zaman_asimi when the load event has not
  // come within `zaman_asimi` (the load is then stopped). The status of the
  // server's answer is not looked at.
  void git(const std::string& adres, std::chrono::milliseconds zaman_asimi);

  // Every element matching the CSS selector right now, in document order;
  // empty when none. Does not wait. Throws when the selector is invalid.
  std::vector<oge> hepsini_bul(const std::string& css);

  // The first element matching the selector in document order. Throws when
  // none matches or the selector is invalid. Does not wait.
  oge ilkini_bul(const std::string& css);

  // Clicks as a user would: scrolls the element into view, then presses
  // and releases the left button at the centre of its (first) box, clipped
  // to the window. Throws, without clicking,
  // when the element is out of the document, visibility:hidden, has no box,
  // or another element covers that point. Returns once the page has handled
  // the click; what the click starts (a navigation) is not waited for.
  void tikla(const oge& o);

  // The attribute `ad` of each element, in their order, read in one step:
  // nullopt where an element has no such attribute (an empty value stays
  // ""). An element that a script took out of the document still has its
  // attributes. Throws when any of them cannot be reached: its document has
  // been replaced by a navigation, or the browser is gone.
  std::vector<std::optional<std::string>> oznitelikler(const std::vector<oge>& ogeler, const std::string& ad);

  // One look at the page right now, in one step: its address and the first
  // element matching the CSS selector (whether there is one, whether it is
  // visible, its attribute `ad`). Does not wait. Throws when the selector
  // is invalid.
  bakis ilkine_bak(const std::string& css, const std::string& ad);

  // The same look, and in the same step the click on `sonraki` made ready
  // as tiklamaya_hazirla would (its attribute `sonraki_ad` read first): for
  // the element to be clicked right after the look, one step fewer. When
  // `sonraki` cannot be reached the look is still made and `sonraki` of the
  // result stays empty.
  bakis ilkine_bak(const std::string& css, const std::string& ad, const oge& sonraki,
                   const std::string& sonraki_ad);

  // Reads the element's attribute `ad`, brings the element into view and
  // finds where tikla would click it, without clicking. Throws when the
  // element cannot be reached; one that cannot be clicked is told in
  // `engel`.
  tiklama tiklamaya_hazirla(const oge& o, const std::string& ad);

  // Clicks where `t` was made ready, as tikla does after finding the
  // point: presses and releases the left button there. For a click made
  // ready with nothing done to the page in between. Throws `t.engel` when
  // it is set.
  void hazirlanani_tikla(const tiklama& t);

  // Waits until a navigation of the top frame that started with or after
  // the page's previous operation (such as the click that posts a form)
  // has reached the load event of its new document; one that has already
  // come returns at once. A document loaded before that operation began, or
  // one whose navigation was already under way then, does not count, nor
  // does a move within the document. Throws yukleme_zaman_asimi when
  // `zaman_asimi` passes first (the load is then stopped), and throws when
  // the navigation ends in an error page. A load that has ended one call does not end another.
  void yuklenmeyi_bekle(std::chrono::milliseconds zaman_asimi);

  // The address of the page's top-level document right now.
  std::string adres();

  // Evaluates the JavaScript expression `ifade` in the page's top document,
  // waits for it when it gives a promise, and returns its value as JSON
  // text ("null" for undefined). Throws with the page's own error text when
  // the expression throws or its promise is rejected.
  std::string degerlendir(const std::string& ifade);

  // A PNG image of the whole page laid out `genislik` CSS pixels wide (the
  // window is resized for it, and stays so), as the bytes of the file.
  std::string ekran_goruntusu(int genislik);

  // Whether the page can still be driven: false once its browser has died
  // or let a command's time pass (hung), and once the page has crashed or
  // been closed. Answers at once.
  bool yanit_veriyor_mu() const;

  // Sends the DevTools command `yontem` with `parametreler` (a JSON object
  // as text) to this page and returns its result as JSON text: for the
  // commands that no operation above covers (emulation, scripts added to
  // every new document). Throws when Chromium refuses it.
  std::string komut(const std::string& yontem, const std::string& parametreler = "{}");

 private:
  friend class surucu;
  friend class sure_siniri;
  sayfa(surucu* sahip, std::string oturum) : sahip_(sahip), oturum_(std::move(oturum)) {}
  surucu* sahip_;
  std::string oturum_;  // DevTools session id
};

// While it lives, no operation of the driver behind `s` waits past `son`:
// one whose reply has not come by then fails, and the browser counts as
// hung (yanit_veriyor_mu is false from then on, and kapat ends it by
// force). For a step of work that must end within a bound of its own, where
// a page that keeps its scripts busy, or opens dialogs without end, would
// otherwise hold each command for KOMUT_ZAMAN_ASIMI.
class sure_siniri {
 public:
  sure_siniri(sayfa& s, std::chrono::steady_clock::time_point son);
  ~sure_siniri();
  sure_siniri(const sure_siniri&) = delete;
  sure_siniri& operator=(const sure_siniri&) = delete;

 private:
  surucu* sahip_;
  std::chrono::steady_clock::time_point onceki_;
};

class surucu {
 public:
  // Creates an idle driver: nothing is launched until baslat.
  surucu();
  // Stops the driver; never throws (see durdur).
  ~surucu();
  surucu(const surucu&) = delete;
  surucu& operator=(const surucu&) = delete;

  // Launches Chromium from exactly this executable, headless, with a fresh
  // temporary profile directory, asking sites for Turkish pages and showing
  // them the user agent of an ordinary Chrome of the same version. Its
  // temporary folder is the one the profile was made in, whatever TMPDIR
  // says. Throws when it cannot be started (the message says why: no usable
  // temporary folder, missing, not executable), ends at once, or does not
  // answer within BASLAMA_ZAMAN_ASIMI, leaving nothing behind, with the last
  // lines of Chromium's own error output when it wrote any; and when a
  // browser of this driver is already running.
  void baslat(const std::filesystem::path& yurutulebilir);

  // From now on, writes every DevTools message of this driver,
  // each with its time and in order, to the end of `dosya` (made when
  // missing), after a line that says `baslik`: for a report of what the
  // driver sent and what came back when a site no longer reads as it did.
  // A message over 64 KiB is cut there and the file grows to 256 MiB at
  // most. A file that cannot be written traces nothing; the driver works as
  // ever.
  void izle(const std::filesystem::path& dosya, const std::string& baslik);

  // Opens one new, empty tab. Its first commands, which wait for its
  // renderer to start, may take BASLAMA_ZAMAN_ASIMI.
  sayfa yeni_sayfa();

  // Closes the browser with its pages as durdur does (asked to end, ended
  // by force after KAPANMA_SURESI), waits for it to end, and removes its
  // profile directory. A Chromium that had already died or hung is ended
  // by force at once, with its helpers, and then the call throws. Throws
  // too when the profile directory cannot be removed. Does nothing when no
  // browser is open.
  void kapat();

  // Stops the driver: ends a Chromium that is still running (closes its
  // pipe and asks it to end, then ends it by force after KAPANMA_SURESI,
  // 3 s), reaps it, waits for its helper processes to end, and removes the
  // profile directory. Idempotent; the driver can be launched again
  // afterwards. Chromium's own single-instance directory, which it leaves
  // in the temporary directory when it is made to end, goes too. Throws
  // only when the profile directory cannot be removed.
  void durdur();

 private:
  friend class sayfa;
  friend class sure_siniri;
  friend struct ic::erisim;
  struct govde;
  std::unique_ptr<govde> ic_;
};

}  // namespace tarayici

#include "platform/soru.hpp"

#include <gtk/gtk.h>
#include <locale.h>

#include "platform/hata.hpp"

namespace platform {
namespace {

void log_yut(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

GLogWriterOutput yapisal_log_yut(GLogLevelFlags, const GLogField*, gsize, gpointer) {
  return G_LOG_WRITER_HANDLED;
}

void yaziyi_yut(const gchar*) {}

// The question must write nothing to the console, yet GLib, GDK, GTK and the
// modules they load on their own (the accessibility bridge, input methods,
// themes) print their warnings there. Nothing else in the process uses GLib,
// so its output can be taken over for the whole process.
void glib_ciktisini_sustur() {
  g_log_set_writer_func(yapisal_log_yut, nullptr, nullptr);
  g_log_set_default_handler(log_yut, nullptr);
  const auto hepsi = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
  for (const char* alan : {"GLib", "GLib-GObject", "GLib-GIO", "Gdk", "Gtk"}) {
    g_log_set_handler(alan, hepsi, log_yut, nullptr);
  }
  g_set_print_handler(yaziyi_yut);
  g_set_printerr_handler(yaziyi_yut);
}

// GTK is started once per process, on the first question. Its default
// start-up calls setlocale(LC_ALL, ""), which would change number and text
// handling under the server's threads, so that is switched off. A failed
// start (no display) is kept: it would fail the same way again.
bool arayuz_hazir() {
  static const bool hazir = [] {
    glib_ciktisini_sustur();
    gtk_disable_setlocale();
    return gtk_init_check(nullptr, nullptr) != FALSE;
  }();
  return hazir;
}

// The buttons' captions come from GTK's translations, which follow the
// language of messages. The process keeps the "C" locale (see above), so the
// user's language is taken for this thread alone, while a question is open;
// without it a Turkish desktop would show "Yes" and "No". When the user's
// locale is not installed the captions simply stay in English.
class kullanici_dili {
 public:
  kullanici_dili() : yerel_(::newlocale(LC_MESSAGES_MASK, "", nullptr)) {
    if (yerel_ != nullptr) onceki_ = ::uselocale(yerel_);
  }
  ~kullanici_dili() {
    if (yerel_ == nullptr) return;
    ::uselocale(onceki_);
    ::freelocale(yerel_);
  }
  kullanici_dili(const kullanici_dili&) = delete;
  kullanici_dili& operator=(const kullanici_dili&) = delete;

 private:
  locale_t yerel_;
  locale_t onceki_ = nullptr;
};

// A top-level widget of ours, destroyed when it goes out of scope.
class pencere {
 public:
  explicit pencere(GtkWidget* w) : w_(w) {}
  ~pencere() { gtk_widget_destroy(w_); }
  pencere(const pencere&) = delete;
  pencere& operator=(const pencere&) = delete;

  GtkWindow* ham() const { return GTK_WINDOW(w_); }

 private:
  GtkWidget* w_;
};

// A destroyed window only leaves the screen once the toolkit has handled
// the resulting events; nobody runs a main loop between questions, so
// without this the answered question would stay painted through the pause.
struct bekleyen_olaylari_isle {
  bekleyen_olaylari_isle() = default;
  bekleyen_olaylari_isle(const bekleyen_olaylari_isle&) = delete;
  bekleyen_olaylari_isle& operator=(const bekleyen_olaylari_isle&) = delete;
  ~bekleyen_olaylari_isle() {
    while (gtk_events_pending()) gtk_main_iteration();
  }
};

// GTK 3 message dialogs no longer draw the icon of their message type, and
// the call that set one is deprecated; the question mark is put back beside
// the text, at the head of the row that holds it. A theme without
// the icon just leaves the space empty.
void soru_simgesi_ekle(GtkMessageDialog* soru) {
  GtkWidget* yan_yana = gtk_widget_get_parent(gtk_message_dialog_get_message_area(soru));
  if (!GTK_IS_BOX(yan_yana)) return;
  GtkWidget* simge = gtk_image_new_from_icon_name("dialog-question", GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_valign(simge, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(yan_yana), simge, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(yan_yana), simge, 0);
  gtk_widget_show(simge);
}

}  // namespace

std::string arayuz_motoru_adi() {
  return "GTK " + std::to_string(gtk_get_major_version()) + "." + std::to_string(gtk_get_minor_version()) +
         "." + std::to_string(gtk_get_micro_version());
}

bool evet_hayir_sor(const std::string& baslik, const std::string& mesaj) {
  if (!arayuz_hazir()) throw hata("Masaüstü arayüzü başlatılamadı: ekran yok ya da açılamadı");

  kullanici_dili dil;
  // Declared before the windows, so it runs after both are destroyed.
  bekleyen_olaylari_isle temizlik;

  // The question's owner: never shown, no taskbar entry, above all other
  // windows, so that the question over it is not buried under the browser
  // that the program opens at the same time.
  pencere kok(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_skip_taskbar_hint(kok.ham(), TRUE);
  gtk_window_set_keep_above(kok.ham(), TRUE);

  // The version in the message comes from the network: it goes in through
  // "%s" as plain text, never as markup.
  pencere soru(gtk_message_dialog_new(kok.ham(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO,
                                      "%s", mesaj.c_str()));
  soru_simgesi_ekle(GTK_MESSAGE_DIALOG(soru.ham()));
  gtk_window_set_title(soru.ham(), baslik.c_str());
  gtk_window_set_keep_above(soru.ham(), TRUE);
  gtk_window_set_position(soru.ham(), GTK_WIN_POS_CENTER);
  return gtk_dialog_run(GTK_DIALOG(soru.ham())) == GTK_RESPONSE_YES;
}

}  // namespace platform

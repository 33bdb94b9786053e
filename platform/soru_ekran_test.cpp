// The question on a real X server (Xvfb), answered from inside the toolkit's
// own loop the way a click would. Kept apart from soru_test: GTK starts once
// per process, here with a display, there without.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/soru.hpp"
#include "test_destek/konsol_yakalayici.hpp"

extern char** environ;

namespace platform {
namespace {

// An Xvfb of its own on a display number that it picks itself and reports
// through -displayfd, so that no number is guessed or shared.
class sanal_ekran {
 public:
  sanal_ekran() {
    int boru[2];
    if (::pipe2(boru, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t eylemler;
    posix_spawn_file_actions_init(&eylemler);
    posix_spawn_file_actions_adddup2(&eylemler, boru[1], 3);
    posix_spawn_file_actions_addopen(&eylemler, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&eylemler, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"Xvfb",       "-displayfd", "3",   "-screen", "0",
                          "800x600x24", "-nolisten",  "tcp", nullptr};
    int sonuc = ::posix_spawnp(&pid_, "Xvfb", &eylemler, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&eylemler);
    ::close(boru[1]);
    if (sonuc != 0) {
      pid_ = -1;
      ::close(boru[0]);
      return;
    }
    // The number arrives once the server accepts connections.
    char c;
    while (::read(boru[0], &c, 1) == 1 && c != '\n') numara_ += c;
    ::close(boru[0]);
  }
  ~sanal_ekran() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int durum;
    ::waitpid(pid_, &durum, 0);
  }
  sanal_ekran(const sanal_ekran&) = delete;
  sanal_ekran& operator=(const sanal_ekran&) = delete;

  bool calisiyor() const { return pid_ > 0 && !numara_.empty(); }
  std::string ad() const { return ":" + numara_; }

 private:
  pid_t pid_ = -1;
  std::string numara_;
};

// What the fake user saw of the question before answering it.
struct gorulen {
  gint yanit = GTK_RESPONSE_NONE;  // GTK_RESPONSE_DELETE_EVENT: closes the window
  bool bulundu = false;
  std::string baslik, metin;
  bool isaretleme = true;
  bool kipli = false;
  GtkMessageType tur = GTK_MESSAGE_OTHER;
  bool sahibi_gizli_ve_gorev_cubugunda_yok = false;
};

// Runs inside the question's own loop until the question is on screen.
gboolean yanitla(gpointer veri) {
  auto* g = static_cast<gorulen*>(veri);
  GtkWidget* soru = nullptr;
  GList* pencereler = gtk_window_list_toplevels();
  for (GList* p = pencereler; p != nullptr; p = p->next) {
    if (GTK_IS_MESSAGE_DIALOG(p->data) && gtk_widget_get_mapped(GTK_WIDGET(p->data))) {
      soru = GTK_WIDGET(p->data);
    }
  }
  g_list_free(pencereler);
  if (soru == nullptr) return G_SOURCE_CONTINUE;

  g->bulundu = true;
  g->baslik = gtk_window_get_title(GTK_WINDOW(soru));
  gchar* metin = nullptr;
  gboolean isaretleme = TRUE;
  g_object_get(soru, "text", &metin, "use-markup", &isaretleme, "message-type", &g->tur, nullptr);
  g->metin = metin != nullptr ? metin : "";
  g_free(metin);
  g->isaretleme = isaretleme != FALSE;
  g->kipli = gtk_window_get_modal(GTK_WINDOW(soru)) != FALSE;
  GtkWindow* sahip = gtk_window_get_transient_for(GTK_WINDOW(soru));
  g->sahibi_gizli_ve_gorev_cubugunda_yok = sahip != nullptr && !gtk_widget_get_visible(GTK_WIDGET(sahip)) &&
                                           gtk_window_get_skip_taskbar_hint(sahip);
  if (g->yanit == GTK_RESPONSE_DELETE_EVENT) {
    gtk_window_close(GTK_WINDOW(soru));
  } else {
    gtk_dialog_response(GTK_DIALOG(soru), g->yanit);
  }
  return G_SOURCE_REMOVE;
}

// Our windows left over after a question: the question and its hidden
// owner (GTK keeps a tooltip window of its own, which is not counted).
int kalan_pencereler() {
  int n = 0;
  GList* pencereler = gtk_window_list_toplevels();
  for (GList* p = pencereler; p != nullptr; p = p->next) {
    GType tur = G_OBJECT_TYPE(p->data);
    if (tur == GTK_TYPE_WINDOW || tur == GTK_TYPE_MESSAGE_DIALOG) ++n;
  }
  g_list_free(pencereler);
  return n;
}

const std::string BASLIK = "G\xC3\xBCncelleme Mevcut!";
const std::string MESAJ =
    "Yeni bir s\xC3\xBCr\xC3\xBCm (v<b>2.0</b> &amp;) mevcut.\n\xC5\x9Eu anki s\xC3\xBCr\xC3\xBC"
    "m\xC3\xBCn\xC3\xBCz: v1.0\n\n\xC4\xB0ndirmek i\xC3\xA7in web sayfas\xC4\xB1n\xC4\xB1 a\xC3\xA7mak "
    "ister misiniz?";

// One process, one start of GTK, several questions one after another, as
// the checker asks after each pause. A module that cannot be loaded makes
// GTK complain on the console at start-up, unless its output is taken away.
TEST(soru_ekran, yalnizca_evet_dogru_verir_ve_arkasinda_pencere_birakmaz) {
  sanal_ekran ekran;
  if (!ekran.calisiyor()) GTEST_SKIP() << "Xvfb yok (Debian paketi xvfb)";
  ::setenv("DISPLAY", ekran.ad().c_str(), 1);
  ::setenv("GDK_BACKEND", "x11", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ::setenv("GTK_MODULES", "dorvek-olmayan-modul", 1);

  struct durum {
    const char* ad;
    gint yanit;
    bool evet;
  };
  const durum durumlar[] = {{"evet", GTK_RESPONSE_YES, true},
                            {"hayir", GTK_RESPONSE_NO, false},
                            {"kapatma", GTK_RESPONSE_DELETE_EVENT, false},
                            {"evet_yeniden", GTK_RESPONSE_YES, true}};
  test_destek::konsol_yakalayici yakala(/*hata_da=*/true);
  for (const durum& d : durumlar) {
    SCOPED_TRACE(d.ad);
    gorulen g;
    g.yanit = d.yanit;
    g_timeout_add(20, yanitla, &g);
    EXPECT_EQ(evet_hayir_sor(BASLIK, MESAJ), d.evet);
    EXPECT_TRUE(g.bulundu);
    EXPECT_EQ(g.baslik, BASLIK);
    EXPECT_EQ(g.metin, MESAJ);
    EXPECT_FALSE(g.isaretleme);
    EXPECT_TRUE(g.kipli);
    EXPECT_EQ(g.tur, GTK_MESSAGE_QUESTION);
    EXPECT_TRUE(g.sahibi_gizli_ve_gorev_cubugunda_yok);
    EXPECT_EQ(kalan_pencereler(), 0);
  }
  EXPECT_EQ(yakala.metin(), "");
}

}  // namespace
}  // namespace platform

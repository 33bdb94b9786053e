#include <gtk/gtk.h>

#include "platform/soru.hpp"

namespace platform {

std::string arayuz_motoru_adi() {
  return "GTK " + std::to_string(gtk_get_major_version()) + "." +
         std::to_string(gtk_get_minor_version()) + "." + std::to_string(gtk_get_micro_version());
}

}  // namespace platform

#include "window_shell/gtk/accessible_name.h"

#include <gtk/gtk.h>

namespace kelvorin::shell::gtk {

void name_accessible_application() {
  // GTK 3's application object in the accessibility tree is named by its class, which answers
  // with the program name whatever the object was given with atk_object_set_name. The
  // program name is the application's identifier, and must stay so: the window class and the
  // Wayland app id, by which the desktop finds the desktop entry, are made from it. So the
  // class answers with the name meant for people instead, as the window and the menu do.
  AtkObject* root = atk_get_root();
  if (root == nullptr) return;
  ATK_OBJECT_GET_CLASS(root)->get_name = [](AtkObject*) -> const gchar* {
    return g_get_application_name();
  };
}

}  // namespace kelvorin::shell::gtk

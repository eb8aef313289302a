#include "window_shell/gtk/template_types.h"

#include <gtk/gtk.h>

namespace kelvorin::shell::gtk {

void register_template_types() {
  // The tooltip window's template: a box holding an image and a label.
  g_type_ensure(GTK_TYPE_BOX);
  g_type_ensure(GTK_TYPE_IMAGE);
  g_type_ensure(GTK_TYPE_LABEL);
}

}  // namespace kelvorin::shell::gtk

#pragma once

// The name by which screen readers and the desktop's accessibility tree call the
// application. UI thread, after the display is open.

namespace kelvorin::shell::gtk {

// Makes the accessibility tree's application object answer with GLib's application name
// (g_set_application_name, the product's name) instead of the program name. Does nothing
// when no accessibility toolkit is loaded.
void name_accessible_application();

}  // namespace kelvorin::shell::gtk

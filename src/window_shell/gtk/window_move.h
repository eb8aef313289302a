#pragma once

// Moving a window by the pointer from a button press that the web view saw.

#include <gtk/gtk.h>

#include <expected>

#include "window_shell/error.h"

namespace kelvorin::shell::gtk {

struct PointerPress {
  guint button;
  gdouble x_root;
  gdouble y_root;
  guint32 time;
};

// Starts a native move of `window` from `press`, as long as its button is still held: a
// move begun after the button went up would leave the window glued to the pointer until the
// next click. UI thread.
std::expected<void, Error> begin_move_from_press(GtkWindow* window, const PointerPress& press);

}  // namespace kelvorin::shell::gtk

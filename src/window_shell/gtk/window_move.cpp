/*
 * Starts a move drag by the window manager from a press the web view reported, but only after
 * checking three things: the press names a real button, the window has a surface, and that button
 * is still down in the pointer's current state.
 */
#include "window_shell/gtk/window_move.h"

namespace kelvorin::shell::gtk {

std::expected<void, Error> begin_move_from_press(GtkWindow* window, const PointerPress& press) {
  // Only buttons 1 to 5 have a modifier mask bit to test below, so any other number fails here.
  if (press.button < 1 || press.button > 5) {
    return std::unexpected(Error("no button press to move the window from"));
  }
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface == nullptr) return std::unexpected(Error("the window is not shown"));
  GdkDevice* pointer = gdk_seat_get_pointer(
      gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window))));
  GdkModifierType state{};
  gdk_device_get_state(pointer, surface, nullptr, &state);
  // The button masks sit in consecutive bits from GDK_BUTTON1_MASK, so for button 3 the mask is
  // shifted by two to give GDK_BUTTON3_MASK.
  const auto held = static_cast<GdkModifierType>(GDK_BUTTON1_MASK << (press.button - 1));
  if ((state & held) == 0) {
    return std::unexpected(Error("the button that was pressed is no longer held"));
  }
  gtk_window_begin_move_drag(window, static_cast<gint>(press.button),
                             static_cast<gint>(press.x_root), static_cast<gint>(press.y_root),
                             press.time);
  return {};
}

}  // namespace kelvorin::shell::gtk

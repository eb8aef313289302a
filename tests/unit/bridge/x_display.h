#pragma once

// What the GTK tests ask of the X server directly: whether a window manager runs, and a
// real pointer (the test extension's), whose button state the window manager sees too.
// Kept apart because Xlib's macros clash with other headers.

namespace kelvorin::shell::test {

// Whether a window manager has announced itself on the root window of GDK's display.
bool window_manager_running();

// Moves the pointer to the screen position (x, y).
void fake_pointer_motion(int x, int y);
// Presses or releases the primary button.
void fake_primary_button(bool down);

}  // namespace kelvorin::shell::test

/*
 * Lets the GTK tests query and drive the X server behind GDK's default display through Xlib. It
 * checks for a window manager's announcement on the root window and sends pointer motion and
 * primary-button events through XTest, flushing each so the server acts on it before the call
 * returns.
 */
#include "x_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace kelvorin::shell::test {
namespace {

Display* display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

}  // namespace

bool window_manager_running() {
  const Atom check = XInternAtom(display(), "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // Reads at most one value and leaves the property in place; count is 1 only when the property
  // exists with a value, and the buffer is freed whatever the status.
  const int status = XGetWindowProperty(display(), DefaultRootWindow(display()), check, 0, 1, False,
                                        AnyPropertyType, &type, &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  return status == Success && count == 1;
}

void fake_pointer_motion(int x, int y) {
  // Screen -1 means the pointer's current screen.
  XTestFakeMotionEvent(display(), -1, x, y, CurrentTime);
  XFlush(display());
}

void fake_primary_button(bool down) {
  XTestFakeButtonEvent(display(), 1, down ? True : False, CurrentTime);
  XFlush(display());
}

}  // namespace kelvorin::shell::test

#pragma once

// What counts as the user's click in the engine's reports of a navigation. The engine marks
// an action with a gesture when input was being handled as it began; the two roads that
// read it ask different questions of that mark, so both answers are kept here, side by side.

#include <webkit2/webkit2.h>

namespace kelvorin::shell::gtk {

// A navigation that a click or a form the user submitted started, in the page or in any
// frame. A script's `a.click()` comes without the gesture; a redirect is the server's
// choice, not the user's.
bool is_clicked_navigation(WebKitNavigationAction* action);

// A new-window request that the user's click led to. Only the gesture counts: a
// `window.open` from a click handler comes as type "other", not as a clicked link.
bool is_clicked_new_window(WebKitNavigationAction* action);

}  // namespace kelvorin::shell::gtk

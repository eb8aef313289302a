#pragma once

// Permission requests of web views, answered by the window's permission handler.

#include <webkit2/webkit2.h>

#include "window_shell/window_settings.h"

namespace kelvorin::shell::gtk {

// Allows or denies `request` of `view` at once: a camera or microphone request goes to
// `handler` with the main frame's URL; everything else (screen capture included) is
// denied, and so is everything when there is no handler. UI thread.
void answer_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               const PermissionHandler& handler);

}  // namespace kelvorin::shell::gtk

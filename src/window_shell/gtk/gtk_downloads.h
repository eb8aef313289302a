#pragma once

// The program saves no downloads. The engine would save one on its own (a response sent as
// an attachment, a link or a script with a download attribute, a Blob or data: address),
// choosing the file in the user's download folder itself and removing a file of that name
// that is already there. Here every download is refused before it has a destination, the
// page stays as it was, and its window is told.

#include <webkit2/webkit2.h>

#include "window_shell/window_settings.h"

namespace kelvorin::shell::gtk {

// Refuses every download of `context`'s web views when the engine asks where to save it:
// it is cancelled and gets no destination, so no file is written, replaced or removed.
// The handler that watch_downloads gave the download's web view is told. UI thread; once
// per web context, before its first web view loads anything.
void refuse_downloads(WebKitWebContext* context);

// Gives `view` the handler of its window for refused downloads, and refuses at their
// decision the responses of its frames that the engine would not show: one sent as an
// attachment (which would become a download) or of a type the view cannot show (which the
// engine would drop without a word). The page stays either way. Connect it after the
// window's own decide-policy handler: it sees only the responses which that handler lets
// go. UI thread.
void watch_downloads(WebKitWebView* view, RefusedDownloadHandler handler);

}  // namespace kelvorin::shell::gtk

#pragma once

// Leaving a page without leaving a history entry behind it: the page's own
// location.replace, which the engine offers no call of its own for.

#include <webkit2/webkit2.h>

#include "url/url.h"

namespace kelvorin::shell::gtk {

// Whether the current entry of `view`'s history is `page`. A page that is still loading
// has no entry yet. UI thread.
bool shows_page(WebKitWebView* view, const url::Url& page);

// Has the page that `view` shows load `url` in place of its own history entry. The page
// runs it as its own script, so a page whose web process has ended does nothing until the
// window reloads it. UI thread.
void replace_current_page(WebKitWebView* view, const url::Url& url);

}  // namespace kelvorin::shell::gtk

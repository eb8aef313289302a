#pragma once

// The new-window handler of window "main", and what becomes of a link that the policy
// refuses. The window shell calls them on the UI thread and waits for their answers.

#include <string_view>

#include "url/url.h"
#include "window_shell/app_handle.h"
#include "window_shell/window_settings.h"

namespace kelvorin {

// Never opens a window: an allowed URL loads in window "main" (when it exists), a refused
// one goes to handle_blocked_navigation, clicked when the request came from a click.
// Always answers deny.
shell::NewWindowAnswer redirect_new_window(const shell::AppHandle& app, const url::Url& url,
                                           const shell::NewWindowFeatures& features,
                                           std::string_view app_host);

// Whether a refused `url` is for the user's default handler: http and https links to a
// host outside the host family, and mailto and tel links.
bool goes_to_default_handler(const url::Url& url, std::string_view app_host);

// Hands http and https links to hosts outside the host family, and mailto and tel links,
// to the user's default handler through the system opener plug-in that run() registers
// (naming no application); drops everything else, and everything without the plug-in. The
// opener's outcome is ignored. A link that the user did not click goes only when
// UnclickedHandOvers lets it (always, when that state is not registered); the first of a
// burst of dropped ones writes one line,
// "handle_blocked_navigation: more than one link a second without a click, dropping
// <url> and those that follow it", with the URL redacted.
void handle_blocked_navigation(const shell::AppHandle& app, const url::Url& url,
                               std::string_view app_host, bool clicked);

}  // namespace kelvorin

#pragma once

// The new-window handler of window "main", and what becomes of a link that the policy
// refuses. The window shell calls them on the UI thread and waits for their answers.

#include <string_view>

#include "url/url.h"
#include "window_shell/app_handle.h"
#include "window_shell/command_call.h"
#include "window_shell/window_settings.h"

namespace kelvorin {

// Never opens a window. The window's own request (features.main_frame): an allowed URL
// loads in window "main" (when it exists), a refused one goes to handle_blocked_navigation,
// clicked when the request came from a click. Any other request (a frame's) is handled so
// only when the user's click stands behind it (see may_hand_over; its press is spent);
// without one it is dropped, and the first of a run writes "redirect_new_window: a frame
// asked for a window without a click, dropping <url> and those that follow it", redacted.
// Always answers deny.
shell::NewWindowAnswer redirect_new_window(const shell::AppHandle& app, const url::Url& url,
                                           const shell::NewWindowFeatures& features,
                                           std::string_view app_host);

// Whether a refused `url` is for the user's default handler: http and https links to a
// host outside the host family, and mailto and tel links.
bool goes_to_default_handler(const url::Url& url, std::string_view app_host);

// Whether a link may go to the desktop's default handler now; every road there asks it
// (refused navigations, new-window requests, the opener's page command). `claims_click`:
// the engine or the page says the user clicked for it; that holds only while a press of
// the user's stands unspent (UserGestures), and the press is spent by it. A click goes at
// once and is not counted; anything else goes only when UnclickedHandOvers lets it (always,
// when that state is not registered), and the first of a run of dropped ones writes one
// line, "<who>: more than one link a second without a click, dropping <url> and those that
// follow it" (or "more than 3 links a minute"), with the URL redacted.
bool may_hand_over(const shell::AppHandle& app, const url::Url& url, bool claims_click,
                   std::string_view who);

// Hands http and https links to hosts outside the host family, and mailto and tel links, to the user's default handler through the system opener
// plug-in that run() registers (naming no application), when may_hand_over lets them go;
// drops everything else, and everything without the plug-in. The opener's outcome is
// ignored.
void handle_blocked_navigation(const shell::AppHandle& app, const url::Url& url,
                               std::string_view app_host, bool clicked);

// The opener's gate for a page's call (the link-click script's, or the page's own): the
// page says the user clicked, which may_hand_over believes only while a press stands.
bool open_url_from_page(const shell::CommandCall& call, const url::Url& url);

}  // namespace kelvorin

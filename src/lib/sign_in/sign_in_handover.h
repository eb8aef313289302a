#pragma once

// Taking a sign-in target into window "main", or into the PendingAuthNavigation slot while
// the window does not exist yet, and keeping a probing road that ends later from moving the
// window off it.

#include <cstdint>
#include <functional>
#include <string_view>

#include "url/url.h"
#include "window_shell/app_handle.h"

namespace kelvorin {

// With window "main": sets RemoteNavigationStarted, then in one UI-thread step focuses the
// window, empties the slot (a target waiting there is superseded), remembers `target` as
// the last sign-in target, counts the navigation in PendingAuthNavigation, logs
// "focus_and_navigate: navigating live webview -> {}" and navigates the window to `target`. No probe. When the states exist but the
// window does not yet (a second launch during start-up), `target` replaces what the slot
// holds and the flag stays unset, so the remote navigation that starts once the splash
// page has loaded takes it. Before the setup step: nothing. A poisoned slot: FatalError
// "pending auth navigation lock". Any thread; off the UI thread it waits for its step, so
// call it holding no lock.
void focus_and_navigate(const shell::AppHandle& app, std::string_view target);

// When `failed` is the last sign-in target that focus_and_navigate sent window "main" to
// (as the URL parser writes both), puts that target back into the slot, for the next
// remote road (the offline page's retry) to take, and forgets it; whether it did. A
// poisoned slot keeps nothing. UI thread, in the step that learns of the failure.
bool keep_failed_sign_in(const shell::AppHandle& app, const url::Url& failed);

// How many sign-in targets focus_and_navigate has sent window "main" to; 0 before the
// setup step. Any thread.
std::uint64_t sign_in_navigations(const shell::AppHandle& app);

// Runs `navigate` on the UI thread unless a sign-in navigation has been made since the
// count was `seen`; whether it ran. On the UI thread it runs at once; elsewhere it is
// posted and waited for (false when the event loop has gone), so call it holding no lock.
// The last step of a probing road, as PendingAuthNavigation (shared_states.h) describes.
bool navigate_unless_signed_in_since(const shell::AppHandle& app, std::uint64_t seen,
                                     const std::function<void()>& navigate);

}  // namespace kelvorin

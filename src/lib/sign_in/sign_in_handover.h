#pragma once

// Taking a sign-in target into window "main" through the PendingAuthNavigation slot, so
// that a remote navigation start or a retry running on another thread at the same moment
// takes the target over instead of racing it.

#include <cstdint>
#include <functional>
#include <string_view>

#include "window_shell/app_handle.h"

namespace kelvorin {

// Deposits `target` (a poisoned slot: FatalError "pending auth navigation lock"), focuses
// window "main", sets RemoteNavigationStarted, withdraws the slot and, when something was
// withdrawn, logs "focus_and_navigate: navigating live webview -> {}" and navigates the
// window there. No probe. When the states exist but the window does not yet (a second
// launch during start-up), the target stays in the slot and the flag unset, so the remote
// navigation that starts once the splash page has loaded takes it. Any thread.
// Counts the navigation in PendingAuthNavigation before it asks for it.
void focus_and_navigate(const shell::AppHandle& app, std::string_view target);

// How many sign-in targets focus_and_navigate has sent window "main" to; 0 before the
// setup step. Any thread.
std::uint64_t sign_in_navigations(const shell::AppHandle& app);

// Runs `navigate` on the UI thread unless a sign-in navigation has been made since the
// count was `seen`; whether it ran. On the UI thread it runs at once; elsewhere it is
// posted and waited for (false when the event loop has gone), so call it holding no lock.
// For a road that took its target, probed, and may now move the window: checking and
// moving in one UI-thread step keeps a sign-in navigation from being overwritten.
bool navigate_unless_signed_in_since(const shell::AppHandle& app, std::uint64_t seen,
                                     const std::function<void()>& navigate);

}  // namespace kelvorin

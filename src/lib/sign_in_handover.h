#pragma once

// Taking a sign-in target into window "main" through the PendingAuthNavigation slot, so
// that a remote navigation start or a retry running on another thread at the same moment
// takes the target over instead of racing it.

#include <string_view>

#include "window_shell/app_handle.h"

namespace kelvorin {

// Deposits `target` (a poisoned slot: FatalError "pending auth navigation lock"), focuses
// window "main", sets RemoteNavigationStarted, withdraws the slot and, when something was
// withdrawn, logs "focus_and_navigate: navigating live webview -> {}" and navigates the
// window there. No probe. When the states exist but the window does not yet (a second
// launch during start-up), the target stays in the slot and the flag unset, so the remote
// navigation that starts once the splash page has loaded takes it. Any thread.
void focus_and_navigate(const shell::AppHandle& app, std::string_view target);

}  // namespace kelvorin

#pragma once

// Taking window "main" from the splash page to the web application, once per process, or
// to the built-in offline page when the application's server cannot be reached.

#include <string>

#include "window_shell/app_handle.h"

namespace kelvorin {

// The sign-in target waiting in PendingAuthNavigation (withdrawn, leaving the slot empty),
// else the base URL: ClientAppUrl, or client_app_url() when that is not registered. A
// poisoned slot counts as empty and keeps its content. Any thread; never fails.
std::string resolve_remote_target(const shell::AppHandle& app);

// What resolve_remote_target would answer, leaving the slot as it is. Any thread.
std::string peek_remote_target(const shell::AppHandle& app);

// Proceeds only for the caller whose compare-and-exchange turns RemoteNavigationStarted
// from false to true. Then: window "main" (none: stop, the flag stays), the target, focus,
// the probe; reachable: the log line "attempt_remote_navigation: navigating -> {}" and
// navigate_window; unreachable: the log line "attempt_remote_navigation: offline, showing
// bundled screen (intended {})" and window.location.replace('offline.html'), a sign-in
// target going back into the slot for the offline page's retry. Neither when
// a sign-in navigation has been made since the target was taken (it prevails). The lines'
// prefix is a fixed text that readers of the log search for, not a function's name.
// Blocks for the probe: runs on the probe worker or the splash fallback thread, never on
// the UI thread.
void begin_remote_navigation(const shell::AppHandle& app);

// begin_remote_navigation for the splash page's load-finished, on the UI thread: the flag,
// the target and the focus at once; then, when probe_ahead has already answered for that
// target, the window moves at once on that answer, without waiting for another thread;
// otherwise the probe and the move go to the probe worker. UI thread.
void begin_remote_navigation_after_splash(const shell::AppHandle& app);

}  // namespace kelvorin

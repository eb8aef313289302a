#pragma once

// The two triggers that move window "main" on from the splash page, each through the remote
// navigation, which acts once: the splash page's load-finished report
// (begin_remote_navigation_after_splash, which takes the setup step's early probe), and a
// fallback thread for a report that never comes (begin_remote_navigation, probe included).

#include <chrono>

#include "window_shell/app_handle.h"
#include "window_shell/web_view.h"

namespace kelvorin {

inline constexpr std::chrono::seconds SPLASH_FALLBACK_DELAY{20};

// The page-load hook. For a finished load in web view "main" whose URL path ends in
// "splash.html" or "splash-windows.html" (byte for byte),
// begin_remote_navigation_after_splash; ignores every other event. UI thread.
void on_splash_loaded(const shell::WebView& webview, const shell::PageLoadEvent& event);

// Starts a detached thread that runs run_splash_fallback. A thread that cannot be started
// is an unrecoverable error, "failed to spawn thread: <reason>". UI thread, from the setup
// step.
void schedule_splash_stuck_fallback(shell::AppHandle app,
                                    std::chrono::milliseconds delay = SPLASH_FALLBACK_DELAY);

// Sleeps `delay`, then begin_remote_navigation, on the calling thread.
void run_splash_fallback(shell::AppHandle app,
                         std::chrono::milliseconds delay = SPLASH_FALLBACK_DELAY);

}  // namespace kelvorin

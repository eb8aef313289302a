#include "lib/connectivity/splash_triggers.h"

#include <exception>
#include <system_error>
#include <thread>

#include "lib/connectivity/remote_navigation.h"
#include "lib/main_window/main_window.h"
#include "window_shell/fatal_error.h"

namespace kelvorin {

void on_splash_loaded(const shell::WebView& webview, const shell::PageLoadEvent& event) {
  if (webview.label() != MAIN_WINDOW_LABEL) return;
  if (event.kind != shell::PageLoadKind::Finished) return;
  const std::string_view path = event.url.path();
  if (!path.ends_with("splash.html") && !path.ends_with("splash-windows.html")) return;
  begin_remote_navigation_after_splash(webview.app());
}

void schedule_splash_stuck_fallback(shell::AppHandle app, std::chrono::milliseconds delay) {
  try {
    std::thread(run_splash_fallback, std::move(app), delay).detach();
  } catch (const std::system_error& error) {
    throw shell::FatalError("failed to spawn thread", error.what());
  }
}

void run_splash_fallback(shell::AppHandle app, std::chrono::milliseconds delay) {
  try {
    std::this_thread::sleep_for(delay);
    begin_remote_navigation(app);
  } catch (const std::exception& error) {
    // Nothing may unwind out of a detached thread; an error here is as fatal as on the
    // UI thread, where this work would otherwise run.
    shell::exit_with_fatal_error(error.what());
  } catch (...) {
    shell::exit_with_fatal_error("the splash fallback thread failed");
  }
}

}  // namespace kelvorin

#include "lib/connectivity/retry_command.h"

#include "lib/connectivity/probe_worker.h"
#include "lib/connectivity/remote_navigation.h"
#include "lib/main_window/main_window.h"
#include "lib/main_window/window_navigation.h"
#include "lib/shared_states.h"
#include "lib/sign_in/sign_in_handover.h"

namespace kelvorin {

bool retry_connect(const shell::AppHandle& app) {
  return retry_connect(app, sign_in_navigations(app));
}

bool retry_connect(const shell::AppHandle& app, std::uint64_t seen) {
  // Only looked at: a sign-in target stays waiting until a retry moves the window to it.
  if (!probe_reachable(app, peek_remote_target(app))) return false;
  const auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!window) return false;
  (void)navigate_unless_signed_in_since(app, seen, [&] {
    if (const auto started = app.try_state<RemoteNavigationStarted>()) {
      started->started.store(true);
    }
    (void)window->set_focus();
    // Taken in the step that moves the window: a sign-in target whose load failed while
    // the probe ran goes now rather than being left for a later retry.
    navigate_window(*window, resolve_remote_target(app));
  });
  // Also true when a sign-in navigation came first: either way the window has left the
  // offline page for the web application, which is what true tells the page.
  return true;
}

bool dispatch_shell_command(shell::CommandCall call) {
  if (call.name != RETRY_CONNECT_COMMAND) return false;
  // Counted when the page asks, not when the worker gets to the call: a retry that waited
  // behind another one must not undo a sign-in navigation made meanwhile either.
  run_on_probe_worker(call.app,
                      [app = call.app, answer = call.answer, seen = sign_in_navigations(call.app)] {
                        answer.resolve(retry_connect(app, seen));
                      });
  return true;
}

}  // namespace kelvorin

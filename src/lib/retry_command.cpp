/*
 * Handles the retry command off the UI thread. It probes the remote target and, when that answers,
 * marks the remote navigation started, focuses window "main" and navigates it.
 */
#include "lib/retry_command.h"

#include "lib/main_window.h"
#include "lib/probe_worker.h"
#include "lib/remote_navigation.h"
#include "lib/shared_states.h"
#include "lib/window_navigation.h"

namespace kelvorin {

bool retry_connect(const shell::AppHandle& app) {
  const std::string target = resolve_remote_target(app);
  // An unreachable target answers false and leaves the window on its current page.
  if (!probe_reachable(app, target)) return false;
  const auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!window) return false;
  // Set before navigating, so readers of RemoteNavigationStarted see the start no later than the
  // load.
  if (const auto started = app.try_state<RemoteNavigationStarted>()) started->started.store(true);
  (void)window->set_focus();
  navigate_window(*window, target);
  return true;
}

bool dispatch_shell_command(shell::CommandCall call) {
  if (call.name != RETRY_CONNECT_COMMAND) return false;
  run_on_probe_worker(
      call.app, [app = call.app, answer = call.answer] { answer.resolve(retry_connect(app)); });
  return true;
}

}  // namespace kelvorin

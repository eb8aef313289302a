/*
 * A sign-in target goes into the PendingAuthNavigation slot under its lock, then window "main" is
 * focused and the remote-navigation flag is set. Finally the slot is withdrawn, and whatever it
 * holds is navigated to. A remote navigation or retry that empties the slot in between takes the
 * target instead.
 */
#include "lib/sign_in_handover.h"

#include <optional>
#include <string>

#include "lib/diagnostic_log.h"
#include "lib/main_window.h"
#include "lib/shared_states.h"
#include "lib/window_navigation.h"
#include "window_shell/fatal_error.h"

namespace kelvorin {
void focus_and_navigate(const shell::AppHandle& app, std::string_view target) {
  const auto pending = app.try_state<PendingAuthNavigation>();
  if (pending) {
    std::string copy(target);
    auto slot = pending->slot.lock();
    if (slot.poisoned()) throw shell::FatalError("pending auth navigation lock", POISONED_LOCK);
    *slot = std::move(copy);
  }

  if (const auto window = app.get_window(MAIN_WINDOW_LABEL)) {
    (void)window->set_focus();
  } else if (pending) {
    // Without the window, the target stays in the slot for the remote navigation to take.
    return;
  }

  if (const auto started = app.try_state<RemoteNavigationStarted>()) started->started.store(true);

  std::optional<std::string> withdrawn;
  if (pending) {
    auto slot = pending->slot.lock();
    if (!slot.poisoned()) withdrawn = std::exchange(*slot, std::nullopt);
  }
  const auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!withdrawn || !window) return;
  deep_link_log(app, "focus_and_navigate: navigating live webview -> " + redacted(*withdrawn));
  navigate_window(*window, *withdrawn);
}

}  // namespace kelvorin

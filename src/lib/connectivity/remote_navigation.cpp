#include "lib/connectivity/remote_navigation.h"

#include <optional>

#include "lib/connectivity/client_app_url.h"
#include "lib/connectivity/probe_worker.h"
#include "lib/main_window/main_window.h"
#include "lib/main_window/window_navigation.h"
#include "lib/shared_states.h"
#include "lib/sign_in/sign_in_handover.h"
#include "lib/startup/diagnostic_log.h"

namespace kelvorin {
namespace {

std::optional<std::string> withdraw_pending(const shell::AppHandle& app) {
  const auto pending = app.try_state<PendingAuthNavigation>();
  if (!pending) return std::nullopt;
  auto slot = pending->slot.lock();
  if (slot.poisoned()) return std::nullopt;
  return std::exchange(*slot, std::nullopt);
}

}  // namespace

std::string resolve_remote_target(const shell::AppHandle& app) {
  auto pending = withdraw_pending(app);
  const auto stored = app.try_state<ClientAppUrl>();
  std::string base = stored ? stored->value : client_app_url();
  return pending ? std::move(*pending) : base;
}

void begin_remote_navigation(const shell::AppHandle& app) {
  const auto started = app.try_state<RemoteNavigationStarted>();
  if (!started) return;
  // Read before the flag is taken: a hand-over marks the flag before it counts, so one
  // counted before this read also keeps this road from starting, and one counted after it
  // prevails.
  const std::uint64_t seen = sign_in_navigations(app);
  bool expected = false;
  if (!started->started.compare_exchange_strong(expected, true)) return;

  const auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!window) return;
  const std::string target = resolve_remote_target(app);
  (void)window->set_focus();

  const bool reachable = probe_reachable(app, target);
  // A sign-in navigation made while the probe ran prevails: the window stays on it.
  (void)navigate_unless_signed_in_since(app, seen, [&] {
    if (reachable) {
      deep_link_log(app, "attempt_remote_navigation: navigating -> " + redacted(target));
      navigate_window(*window, target);
    } else {
      deep_link_log(app, "attempt_remote_navigation: offline, showing bundled screen (intended " +
                             redacted(target) + ")");
      (void)window->eval(location_script("replace", OFFLINE_PAGE));
    }
  });
}

}  // namespace kelvorin

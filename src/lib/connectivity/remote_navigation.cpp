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

std::string base_url(const shell::AppHandle& app) {
  const auto stored = app.try_state<ClientAppUrl>();
  return stored ? stored->value : client_app_url();
}

}  // namespace

std::string resolve_remote_target(const shell::AppHandle& app) {
  auto pending = withdraw_pending(app);
  return pending ? std::move(*pending) : base_url(app);
}

std::string peek_remote_target(const shell::AppHandle& app) {
  if (const auto pending = app.try_state<PendingAuthNavigation>()) {
    auto slot = pending->slot.lock();
    if (!slot.poisoned() && *slot) return **slot;
  }
  return base_url(app);
}

namespace {

// Puts a sign-in target that the road took back into the slot when nothing newer waits
// there. Called only in a UI-thread step that found the count unchanged.
void put_back_pending(const shell::AppHandle& app, const std::string& target) {
  const auto pending = app.try_state<PendingAuthNavigation>();
  if (!pending) return;
  auto slot = pending->slot.lock();
  if (!slot.poisoned() && !*slot) *slot = target;
}

// A remote navigation that has taken the flag, the window and its target, and has focused
// the window: all that is left is the probe's answer.
struct RemoteStart {
  std::uint64_t seen = 0;
  shell::Window window;
  std::string target;
  bool signed_in = false;  // the target is a sign-in target taken from the slot
};

// The steps of begin_remote_navigation before the probe; nothing when the road does not
// start here.
std::optional<RemoteStart> take_remote_start(const shell::AppHandle& app) {
  const auto started = app.try_state<RemoteNavigationStarted>();
  if (!started) return std::nullopt;
  // Read before the flag is taken: a hand-over marks the flag before it counts, so one
  // counted before this read also keeps this road from starting, and one counted after it
  // prevails.
  const std::uint64_t seen = sign_in_navigations(app);
  bool expected = false;
  if (!started->started.compare_exchange_strong(expected, true)) return std::nullopt;

  auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!window) return std::nullopt;
  auto pending = withdraw_pending(app);
  const bool signed_in = pending.has_value();
  std::string target = signed_in ? std::move(*pending) : base_url(app);
  (void)window->set_focus();
  return RemoteStart{seen, std::move(*window), std::move(target), signed_in};
}

void finish_remote_navigation(const shell::AppHandle& app, const RemoteStart& start,
                              bool reachable) {
  // A sign-in navigation made while the probe ran prevails: the window stays on it.
  (void)navigate_unless_signed_in_since(app, start.seen, [&] {
    if (reachable) {
      deep_link_log(app, "attempt_remote_navigation: navigating -> " + redacted(start.target));
      navigate_window(start.window, start.target);
    } else {
      deep_link_log(app, "attempt_remote_navigation: offline, showing bundled screen (intended " +
                             redacted(start.target) + ")");
      (void)start.window.eval(location_script("replace", OFFLINE_PAGE));
      // The offline page's retry takes the sign-in target, once its server answers.
      if (start.signed_in) put_back_pending(app, start.target);
    }
  });
}

}  // namespace

void begin_remote_navigation(const shell::AppHandle& app) {
  const auto start = take_remote_start(app);
  if (!start) return;
  finish_remote_navigation(app, *start, probe_reachable(app, start->target));
}

void begin_remote_navigation_after_splash(const shell::AppHandle& app) {
  auto start = take_remote_start(app);
  if (!start) return;
  if (const auto known = take_answer_ahead(app, start->target)) {
    finish_remote_navigation(app, *start, *known);
    return;
  }
  // Not answered yet, or another target: the worker runs probe_ahead's probe first, so it
  // finds that answer when it is the one wanted.
  run_on_probe_worker(app, [app, start = std::move(*start)] {
    const auto known = take_answer_ahead(app, start.target);
    finish_remote_navigation(app, start, known ? *known : probe_reachable(app, start.target));
  });
}

}  // namespace kelvorin

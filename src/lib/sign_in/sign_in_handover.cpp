#include "lib/sign_in/sign_in_handover.h"

#include <memory>
#include <optional>
#include <string>

#include "lib/main_window/main_window.h"
#include "lib/main_window/window_navigation.h"
#include "lib/shared_states.h"
#include "lib/startup/diagnostic_log.h"
#include "url/url.h"
#include "window_shell/fatal_error.h"

namespace kelvorin {

void focus_and_navigate(const shell::AppHandle& app, std::string_view target) {
  const auto pending = app.try_state<PendingAuthNavigation>();
  if (!pending) return;
  const auto window = app.get_window(MAIN_WINDOW_LABEL);
  {
    std::optional<std::string> waiting;
    if (!window) waiting.emplace(target);
    auto slot = pending->slot.lock();
    if (slot.poisoned()) throw shell::FatalError("pending auth navigation lock", POISONED_LOCK);
    // Without the window the target waits for the remote navigation. With it, the window
    // takes this target now, and what waits is superseded in the step below. What is
    // replaced is released after the lock.
    if (!window) std::swap(*slot, waiting);
  }
  if (!window) return;

  if (const auto started = app.try_state<RemoteNavigationStarted>()) started->started.store(true);
  // One trip to the UI thread for the whole hand-over, waited for: the activation token
  // that the caller may hold reaches the focus, and the focus comes before the navigation.
  (void)app.run_on_ui_and_wait([&] {
    (void)window->set_focus();
    // Emptied in the step that counts: a failed sign-in target that went back into the
    // slot before this step is superseded here, and none goes back after it (its load was
    // stopped by this navigation, which counts as no failure).
    std::optional<std::string> superseded;
    if (auto slot = pending->slot.lock(); !slot.poisoned()) std::swap(*slot, superseded);
    pending->last_target.emplace(target);
    // Counted in the same UI-thread step as the navigation: a probing road checks the count
    // in a step of its own, so it moves the window before this one or not at all.
    pending->navigations.fetch_add(1);
    deep_link_log(app, "focus_and_navigate: navigating live webview -> " + redacted(target));
    navigate_window(*window, target);
  });
}

bool keep_failed_sign_in(const shell::AppHandle& app, const url::Url& failed) {
  const auto pending = app.try_state<PendingAuthNavigation>();
  if (!pending || !pending->last_target) return false;
  const auto target = url::Url::parse(*pending->last_target);
  if (!target || target->href() != failed.href()) return false;
  auto slot = pending->slot.lock();
  if (slot.poisoned()) return false;
  *slot = std::exchange(pending->last_target, std::nullopt);
  return true;
}

std::uint64_t sign_in_navigations(const shell::AppHandle& app) {
  const auto pending = app.try_state<PendingAuthNavigation>();
  return pending ? pending->navigations.load() : 0;
}

bool navigate_unless_signed_in_since(const shell::AppHandle& app, std::uint64_t seen,
                                     const std::function<void()>& navigate) {
  bool navigated = false;
  (void)app.run_on_ui_and_wait([&] {
    if (sign_in_navigations(app) != seen) return;
    navigate();
    navigated = true;
  });
  return navigated;
}

}  // namespace kelvorin

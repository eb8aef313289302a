#include "lib/sign_in/sign_in_handover.h"

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "lib/main_window/main_window.h"
#include "lib/main_window/window_navigation.h"
#include "lib/shared_states.h"
#include "lib/startup/diagnostic_log.h"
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
  // Counted before the navigation is asked for: a probing road that checks the count on
  // the UI thread either moves the window before this navigation runs there or not at all.
  pending->navigations.fetch_add(1);
  deep_link_log(app, "focus_and_navigate: navigating live webview -> " + redacted(*withdrawn));
  navigate_window(*window, *withdrawn);
}

std::uint64_t sign_in_navigations(const shell::AppHandle& app) {
  const auto pending = app.try_state<PendingAuthNavigation>();
  return pending ? pending->navigations.load() : 0;
}

bool navigate_unless_signed_in_since(const shell::AppHandle& app, std::uint64_t seen,
                                     const std::function<void()>& navigate) {
  const auto unless_signed_in = [&app, seen, &navigate] {
    if (sign_in_navigations(app) != seen) return false;
    navigate();
    return true;
  };
  if (app.is_ui_thread()) return unless_signed_in();
  // The task refers to this frame, which waits until it has run or has been destroyed
  // unrun (the loop has gone: the promise breaks).
  auto done = std::make_shared<std::promise<bool>>();
  auto ran = done->get_future();
  app.dispatch_to_ui(
      [done = std::move(done), &unless_signed_in] { done->set_value(unless_signed_in()); });
  try {
    return ran.get();
  } catch (const std::future_error&) {
    return false;
  }
}

}  // namespace kelvorin

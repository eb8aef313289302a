#pragma once

// The states of the sign-in and remote roads: four of the seven that the setup step registers
// (ProbeWorker, WebProcessEnds and UnclickedHandOvers live beside their only users). Each is
// registered once and lives as long as the application; before the setup step a lookup finds
// nothing, and every user copes with that. No operation holds both locks at once,
// and no lock is held while a window is focused or navigated or while a probe runs.
//
// PendingAuthNavigation's comment below is the one statement of how a sign-in target and a
// probing road (the splash road, the fallback, retry_connect) keep out of each other's way;
// the headers of those roads point here.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lib/poisonable_mutex.h"

namespace kelvorin {

// A one-slot hand-over of a sign-in target that arrives before window "main" exists:
// focus_and_navigate deposits it (and empties the slot once the window takes targets
// itself), resolve_remote_target withdraws it. Locked for one step only.
//
// `navigations` counts the sign-in targets that focus_and_navigate has sent window "main"
// to. A probing road reads it before it takes its target (the splash road before it takes
// its flag, a retry when the page asks) and, after the probe, moves the window only on the
// UI thread and only while the count is unchanged. The hand-over counts in the UI-thread
// step that asks for its navigation, so the sign-in target is the last place the UI thread
// sends the window, and no lock is held across either navigation.
//
// `last_target` is the sign-in target that focus_and_navigate sent the window to last, until
// its load fails: then it goes back into the slot, for the offline page's retry to take.
// Once a road has moved the window, the slot changes only in UI-thread steps that check or
// count `navigations`, so a newer sign-in target always replaces an older one.
struct PendingAuthNavigation {
  PoisonableMutex<std::optional<std::string>> slot;
  std::atomic<std::uint64_t> navigations{0};
  std::optional<std::string> last_target;  // UI thread only
};

// Whether the remote navigation has started; only ever goes from false to true.
struct RemoteNavigationStarted {
  std::atomic<bool> started{false};
};

// The base URL as the setup step read it. Read-only.
struct ClientAppUrl {
  explicit ClientAppUrl(std::string base) : value(std::move(base)) {}
  const std::string value;
};

// The system's uptime clock, which does not advance while the computer sleeps.
using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// The last sign-in target handled and when, for the ten-second duplicate filter.
struct LastDeepLink {
  struct Handled {
    std::string target_url;
    std::chrono::steady_clock::time_point handled_at;
  };

  explicit LastDeepLink(MonotonicClock clock = std::chrono::steady_clock::now)
      : now(std::move(clock)) {}

  PoisonableMutex<std::optional<Handled>> last;
  const MonotonicClock now;
};

}  // namespace kelvorin

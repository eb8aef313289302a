#pragma once

// The user's own presses of a mouse button or a key on window "main", as the window hears
// them before the page does. The engine's gesture flag stays up for any input for a while,
// so a page could turn one click on nothing in particular into many links handed to the
// desktop as clicks; here one press vouches for one hand-over at most.

#include <chrono>
#include <optional>

#include "lib/shared_states.h"

namespace kelvorin {

// How long a press stays unspent: a link that a click or key opens is asked for within
// milliseconds; a press older than this vouches for nothing that comes later.
inline constexpr std::chrono::seconds USER_GESTURE_LIFETIME{2};

// Registered by the setup step; used on the UI thread only, so it takes no lock.
class UserGestures {
 public:
  explicit UserGestures(MonotonicClock clock = std::chrono::steady_clock::now)
      : m_now(std::move(clock)) {}

  // The user pressed a button or a key now. Presses do not add up: the latest one is the
  // one gesture that stands.
  void note_press();

  // Takes the standing gesture for one hand-over: true when a press came within the
  // lifetime and nothing spent it since.
  bool spend();

 private:
  const MonotonicClock m_now;
  std::optional<std::chrono::steady_clock::time_point> m_unspent;
};

}  // namespace kelvorin

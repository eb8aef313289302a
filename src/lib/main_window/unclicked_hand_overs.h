#pragma once

// How often window "main" may hand links to the desktop that no click asked for. A page's
// script (a timer, a frame's loop) could otherwise open the user's browser or mail program
// again and again; what the user clicks is never held back and never counted here.

#include <chrono>
#include <optional>

#include "lib/shared_states.h"

namespace kelvorin {

inline constexpr std::chrono::seconds UNCLICKED_HAND_OVER_INTERVAL{1};

// Registered by the setup step; used on the UI thread only, so it takes no lock.
class UnclickedHandOvers {
 public:
  enum class Answer {
    HandOver,    // none went within the last interval: this one goes
    DropAndSay,  // dropped, the first of its burst: worth one log line
    Drop,        // dropped, like others of the same burst before it
  };

  explicit UnclickedHandOvers(MonotonicClock clock = std::chrono::steady_clock::now)
      : m_now(std::move(clock)) {}

  // One hand-over without a click, asked for now. A burst of requests ends once a whole
  // interval passes without one.
  Answer ask();

 private:
  const MonotonicClock m_now;
  std::optional<std::chrono::steady_clock::time_point> m_last_handed;
  std::optional<std::chrono::steady_clock::time_point> m_last_asked;
  bool m_burst_said = false;
};

}  // namespace kelvorin

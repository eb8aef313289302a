#pragma once

// How often window "main" may hand links to the desktop that no click asked for. A page's
// script (a timer, a frame's loop) could otherwise open the user's browser or mail program
// again and again: a burst is held to one a second, and a steady stream to a few a minute.
// What the user clicks is never held back and never counted against the budget.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

#include "lib/shared_states.h"

namespace kelvorin {

inline constexpr std::chrono::seconds UNCLICKED_HAND_OVER_INTERVAL{1};
// At most this many unclicked hand-overs within any UNCLICKED_BUDGET_WINDOW.
inline constexpr std::size_t UNCLICKED_BUDGET = 3;
inline constexpr std::chrono::seconds UNCLICKED_BUDGET_WINDOW{60};

// Registered by the setup step; used on the UI thread only, so it takes no lock.
class UnclickedHandOvers {
 public:
  enum class Answer {
    HandOver,          // it goes
    DropAndSayBurst,   // dropped, one came within the interval: the first of its run
    DropAndSayBudget,  // dropped, the budget is spent: the first of its run
    Drop,              // dropped, like others of the same run before it
  };

  explicit UnclickedHandOvers(MonotonicClock clock = std::chrono::steady_clock::now)
      : m_now(std::move(clock)) {}

  // One hand-over without a click, asked for now. A run of dropped requests ends with the
  // next one that goes, so each run is worth one log line.
  Answer ask();

  // A link the user clicked was handed over now: it did not wait, and the budget does not
  // count it, but the next unclicked one waits a whole interval after it, so that what
  // rides on one click (ten window.open calls in its handler) is not one more link.
  void clicked_hand_over();

  // A request that goes nowhere whatever the bound says (a frame's, without a click) was
  // dropped now: true when it is the first of its run, and so worth one log line.
  bool drop();

 private:
  const MonotonicClock m_now;
  std::optional<std::chrono::steady_clock::time_point> m_last_handed;
  std::deque<std::chrono::steady_clock::time_point> m_unclicked;  // within the window
  bool m_run_said = false;
};

}  // namespace kelvorin

/*
 * Throttles unclicked hand-overs with a sliding window of timestamps plus a minimum spacing.
 * Clicked hand-overs only move the spacing's start.
 */
#include "lib/main_window/unclicked_hand_overs.h"

namespace kelvorin {

UnclickedHandOvers::Answer UnclickedHandOvers::ask() {
  const auto now = m_now();
  // Drops timestamps 60 s or older, so the deque holds only hand-overs inside the budget window.
  while (!m_unclicked.empty() && now - m_unclicked.front() >= UNCLICKED_BUDGET_WINDOW) {
    m_unclicked.pop_front();
  }
  const bool too_soon = m_last_handed && now - *m_last_handed < UNCLICKED_HAND_OVER_INTERVAL;
  const bool spent = m_unclicked.size() >= UNCLICKED_BUDGET;
  if (!too_soon && !spent) {
    m_last_handed = now;
    m_unclicked.push_back(now);
    m_run_said = false;
    return Answer::HandOver;
  }
  // Only the first drop of a run gets a reason. m_run_said stays true until the next hand-over
  // clears it.
  if (std::exchange(m_run_said, true)) return Answer::Drop;
  return spent ? Answer::DropAndSayBudget : Answer::DropAndSayBurst;
}

void UnclickedHandOvers::clicked_hand_over() { m_last_handed = m_now(); }

bool UnclickedHandOvers::drop() { return !std::exchange(m_run_said, true); }

}  // namespace kelvorin

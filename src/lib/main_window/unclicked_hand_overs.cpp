#include "lib/main_window/unclicked_hand_overs.h"

namespace kelvorin {

UnclickedHandOvers::Answer UnclickedHandOvers::ask() {
  const auto now = m_now();
  if (!m_last_asked || now - *m_last_asked >= UNCLICKED_HAND_OVER_INTERVAL) m_burst_said = false;
  m_last_asked = now;
  if (!m_last_handed || now - *m_last_handed >= UNCLICKED_HAND_OVER_INTERVAL) {
    m_last_handed = now;
    return Answer::HandOver;
  }
  if (m_burst_said) return Answer::Drop;
  m_burst_said = true;
  return Answer::DropAndSay;
}

}  // namespace kelvorin

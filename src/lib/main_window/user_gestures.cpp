/*
 * Holds at most one press time. spend() clears it even when expired, so a press vouches once at
 * most.
 */
#include "lib/main_window/user_gestures.h"

namespace kelvorin {

void UserGestures::note_press() { m_unspent = m_now(); }

bool UserGestures::spend() {
  const auto pressed = std::exchange(m_unspent, std::nullopt);
  return pressed && m_now() - *pressed <= USER_GESTURE_LIFETIME;
}

}  // namespace kelvorin

/*
 * Keeps one pending activation token under a mutex, tagged with a rising ticket so that a release
 * from an older hold cannot drop a newer token.
 */
#include "window_shell/detail/pending_activation.h"

#include <utility>

#include "window_shell/system/activation_token.h"

namespace kelvorin::shell::detail {

PendingActivation::Ticket PendingActivation::hold(std::string token) {
  if (!is_activation_token(token)) return NO_TICKET;
  std::lock_guard lock(m_mutex);
  m_token = std::move(token);
  // Tickets start at 1, so a real ticket never equals NO_TICKET.
  m_ticket = ++m_last_ticket;
  return m_ticket;
}

void PendingActivation::release(Ticket ticket) {
  if (ticket == NO_TICKET) return;
  std::lock_guard lock(m_mutex);
  if (m_ticket != ticket) return;
  m_token.reset();
  m_ticket = NO_TICKET;
}

std::optional<std::string> PendingActivation::take() {
  std::lock_guard lock(m_mutex);
  m_ticket = NO_TICKET;
  return std::exchange(m_token, std::nullopt);
}

}  // namespace kelvorin::shell::detail

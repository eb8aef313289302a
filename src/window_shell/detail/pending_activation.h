#pragma once

// The activation token of the request being handled. A desktop raises or focuses a window
// only for a token it minted for a launch the user asked for (X11 startup notification,
// Wayland's xdg-activation). A token comes with a later launch of the program or with the
// desktop's Open or Activate call; whoever takes such a request up holds the token for as
// long as it handles it, and the first window focus in that time passes it on.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace kelvorin::shell::detail {

class PendingActivation {
 public:
  using Ticket = std::uint64_t;
  static constexpr Ticket NO_TICKET = 0;

  // Makes `token` the pending one, in place of any other. A text that is no activation
  // token (is_activation_token) is ignored: NO_TICKET. Any thread.
  Ticket hold(std::string token);
  // Drops the token held under `ticket` if it is still pending: the request it came with
  // has been handled. Any thread.
  void release(Ticket ticket);
  // The pending token, which is pending no more; nothing when none is. Any thread.
  std::optional<std::string> take();

 private:
  std::mutex m_mutex;
  std::optional<std::string> m_token;  // guarded by m_mutex
  Ticket m_ticket = NO_TICKET;         // guarded by m_mutex; the token's
  Ticket m_last_ticket = NO_TICKET;    // guarded by m_mutex
};

// Holds a token for one scope: the request's handling.
class HeldActivation {
 public:
  HeldActivation(PendingActivation& pending, std::string token)
      : m_pending(pending), m_ticket(pending.hold(std::move(token))) {}
  ~HeldActivation() { m_pending.release(m_ticket); }
  HeldActivation(const HeldActivation&) = delete;
  HeldActivation& operator=(const HeldActivation&) = delete;

 private:
  PendingActivation& m_pending;
  PendingActivation::Ticket m_ticket;
};

}  // namespace kelvorin::shell::detail

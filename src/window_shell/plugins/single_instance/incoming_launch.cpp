/*
 * Handles one accepted connection as a non-blocking state machine that is driven by poll
 * readiness. It reads the fixed header first, then decode_header gives the body length, and it
 * reads exactly that many more bytes before decode_body turns them into a Launch. It then sends
 * LAUNCH_ACK, possibly over several calls, and reports Finished. At that point take_launch() hands
 * over the launch once.
 */
#include "window_shell/plugins/single_instance/incoming_launch.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <string_view>
#include <utility>

namespace kelvorin::shell {
namespace {

// Read in pieces of this size, so that a header announcing a megabyte costs nothing until
// the bytes come.
constexpr std::size_t CHUNK_BYTES = 16 * 1024;

}  // namespace

IncomingLaunch::IncomingLaunch(UniqueFd connection, Deadline deadline)
    : m_connection(std::move(connection)), m_deadline(deadline) {}

// Only the acknowledgement writes; every other step waits for input.
short IncomingLaunch::events() const { return m_step == Step::Acknowledging ? POLLOUT : POLLIN; }

IncomingLaunch::Step IncomingLaunch::advance() {
  // These are two separate ifs, not else-if, so a message completed by this read is acknowledged
  // in the same call without another poll round.
  if (m_step == Step::Reading) m_step = read_some();
  if (m_step == Step::Acknowledging) m_step = acknowledge();
  return m_step;
}

IncomingLaunch::Step IncomingLaunch::read_some() {
  std::array<char, CHUNK_BYTES> chunk;
  for (;;) {
    // With a decoded body_length of 100, wanted grows from 12 to 112.
    const std::size_t wanted =
        m_header ? MESSAGE_HEADER_BYTES + m_header->body_length : MESSAGE_HEADER_BYTES;
    // Exactly the message: whatever a peer sends after it is not read.
    const std::size_t missing = wanted - m_received.size();
    if (missing == 0) {
      if (!m_header) {
        auto header = decode_header(m_received);
        if (!header) return Step::Dropped;
        m_header = *header;
        // Recomputes wanted from the header; a body_length of 0 leaves nothing missing, so the
        // empty body is decoded without another recv.
        continue;
      }
      auto launch =
          decode_body(std::string_view(m_received).substr(MESSAGE_HEADER_BYTES), m_header->version);
      if (!launch) return Step::Dropped;
      m_launch = std::move(*launch);
      // Frees up to a megabyte while the acknowledgement waits for room.
      m_received = std::string();
      return Step::Acknowledging;
    }
    ssize_t got = ::recv(m_connection.get(), chunk.data(), std::min(missing, chunk.size()), 0);
    if (got > 0) {
      m_received.append(chunk.data(), static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Step::Reading;
    // A return of 0 means the peer closed before the message was whole.
    return Step::Dropped;
  }
}

IncomingLaunch::Step IncomingLaunch::acknowledge() {
  while (m_ack_sent < LAUNCH_ACK.size()) {
    ssize_t sent = ::send(m_connection.get(), LAUNCH_ACK.data() + m_ack_sent,
                          LAUNCH_ACK.size() - m_ack_sent, MSG_NOSIGNAL);
    // MSG_NOSIGNAL turns a closed peer into EPIPE, and so Dropped, rather than SIGPIPE; a partial
    // send resumes from m_ack_sent.
    if (sent >= 0) {
      m_ack_sent += static_cast<std::size_t>(sent);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Step::Acknowledging;
    return Step::Dropped;
  }
  return Step::Finished;
}

Launch IncomingLaunch::take_launch() {
  assert(m_step == Step::Finished && m_launch);
  Launch launch = std::move(*m_launch);
  m_launch.reset();
  return launch;
}

}  // namespace kelvorin::shell

#pragma once

// One connection to the running instance, read and answered without ever blocking, so
// that one receiving thread can serve several connections side by side: a peer that
// stalls holds back nobody but itself.

#include <cstddef>
#include <optional>
#include <string>

#include "window_shell/plugins/single_instance/launch.h"
#include "window_shell/plugins/single_instance/launch_message.h"
#include "window_shell/plugins/single_instance/socket_io.h"
#include "window_shell/posix/unique_fd.h"

namespace kelvorin::shell {

class IncomingLaunch {
 public:
  enum class Step {
    Reading,        // the message is not complete yet: wait for POLLIN
    Acknowledging,  // the message was accepted; the acknowledgement waits for POLLOUT
    Finished,       // acknowledged: take_launch() gives the launch
    Dropped,        // closed early, unreadable or failed: close it, queue nothing
  };

  // `connection`: accepted, non-blocking, from a peer already checked. It has until
  // `deadline` to deliver its message and take the acknowledgement.
  IncomingLaunch(UniqueFd connection, Deadline deadline);

  // Reads or writes as much as the socket takes now, without waiting, and tells where
  // that leaves the connection. Memory grows with the bytes that arrive, not with the
  // length a header announces.
  Step advance();

  // The poll events this connection waits for in its current step.
  short events() const;
  int fd() const { return m_connection.get(); }
  Deadline deadline() const { return m_deadline; }

  // The launch, once advance() has reported Finished; only once.
  Launch take_launch();

 private:
  Step read_some();
  Step acknowledge();

  UniqueFd m_connection;
  Deadline m_deadline;
  Step m_step = Step::Reading;
  std::string m_received;  // the header, then the body
  std::optional<MessageHeader> m_header;
  std::size_t m_ack_sent = 0;
  std::optional<Launch> m_launch;
};

}  // namespace kelvorin::shell

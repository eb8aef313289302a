#pragma once

// The sending side: a later launch handing its message to the running instance.

#include <string>
#include <string_view>

#include "window_shell/plugins/single_instance/socket_io.h"

namespace kelvorin::shell {

enum class ForwardResult {
  // The running instance acknowledged the message: it owns the launch now.
  Delivered,
  // Nothing of ours listens: no socket, a refused or full connection, or a listener
  // that runs as another user. Such a listener is sent nothing at all.
  NoListener,
  // Our listener took the connection, but it ended or the deadline passed before the
  // acknowledgement; the launch is not known to have arrived.
  Broken,
};

// Connects to `socket_path`, checks that the listener is this user's, sends `message`
// and waits for the acknowledgement, all before `deadline`. Any thread.
ForwardResult forward_launch(const std::string& socket_path, std::string_view message,
                             Deadline deadline);

// Whether a listener of this user accepts a connection at `socket_path` before
// `deadline`. It is sent nothing; the connection is closed at once. Any thread.
bool own_listener_answers(const std::string& socket_path, Deadline deadline);

}  // namespace kelvorin::shell

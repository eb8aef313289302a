#pragma once

// Bounded reads and writes on non-blocking sockets, for the sending side: every wait has a
// deadline. (The receiver waits on all its connections at once; see IncomingLaunch.)

#include <sys/types.h>
#include <sys/un.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvorin::shell {

using Deadline = std::chrono::steady_clock::time_point;

enum class IoResult {
  Done,
  Closed,    // the peer closed or reset the connection first
  TimedOut,  // the deadline passed
  Failed,    // any other error
};

// Reads exactly `out.size()` bytes from the non-blocking socket `fd`.
IoResult read_exact(int fd, std::span<char> out, Deadline deadline);

// Writes all of `data` to the non-blocking socket `fd`; never raises SIGPIPE.
IoResult write_all(int fd, std::string_view data, Deadline deadline);

// Waits until `fd` reports one of `events` (poll flags) or the deadline passes. An error or
// hang-up on `fd` also ends the wait with Done, so that the following call reports it.
IoResult wait_for(int fd, short events, Deadline deadline);

// The user that the peer of the connected Unix socket `fd` ran as when it connected (or,
// on the connecting side, when the listener called listen()).
std::optional<uid_t> peer_uid(int fd);

// The address of the socket at `path`, which must fit (see resolve_socket_paths).
sockaddr_un unix_address(const std::string& path);

}  // namespace kelvorin::shell

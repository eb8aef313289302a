#pragma once

// Connecting a socket without letting a silent peer hold the caller past its deadline.
// Plain POSIX, no toolkit: the single-instance core and the reachability probe use it.

#include <sys/socket.h>

#include <chrono>

namespace kelvorin::shell {

// Connects the non-blocking socket `fd` to `address` (`length` bytes). A connection still
// in progress is waited for until `deadline`, across signal interruptions. Whether `fd` is
// connected; a refused connection, a full listener's queue and a passed deadline all give
// false. Any thread.
bool connect_before(int fd, const sockaddr* address, socklen_t length,
                    std::chrono::steady_clock::time_point deadline);

}  // namespace kelvorin::shell

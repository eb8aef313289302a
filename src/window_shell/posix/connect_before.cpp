/*
 * Connects a non-blocking socket within a deadline. An immediate success returns at once;
 * otherwise poll waits until the socket is writable, and SO_ERROR tells whether the connection
 * succeeded.
 */
#include "window_shell/posix/connect_before.h"

#include <poll.h>

#include <cerrno>

#include "window_shell/posix/poll_timeout.h"

namespace kelvorin::shell {

bool connect_before(int fd, const sockaddr* address, socklen_t length,
                    std::chrono::steady_clock::time_point deadline) {
  if (::connect(fd, address, length) == 0) return true;
  // An interrupted connect goes on in the background, as one in progress does.
  if (errno != EINPROGRESS && errno != EINTR) return false;
  for (;;) {
    pollfd entry{.fd = fd, .events = POLLOUT, .revents = 0};
    const int ready = ::poll(&entry, 1, poll_timeout(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    // Zero before the deadline means poll_timeout's one-minute cap ended the wait, so poll again.
    if (ready == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      continue;
    }
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
}

}  // namespace kelvorin::shell

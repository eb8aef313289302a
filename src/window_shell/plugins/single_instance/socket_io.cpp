/*
 * Reads and writes on non-blocking sockets, each bounded by a deadline. Each loop tries the call
 * and retries on EINTR. On EAGAIN it waits in wait_for until the socket is ready or the deadline
 * passes. A closed or reset peer comes back as Closed and any other error as Failed. The file also
 * reads the peer's uid and builds a Unix socket address from a path.
 */
#include "window_shell/plugins/single_instance/socket_io.h"

#include <poll.h>
#include <sys/socket.h>

#include <cassert>
#include <cerrno>
#include <cstring>

#include "window_shell/posix/poll_timeout.h"

namespace kelvorin::shell {

IoResult wait_for(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    int count = ::poll(&entry, 1, poll_timeout(deadline));
    if (count < 0) {
      if (errno == EINTR) continue;
      return IoResult::Failed;
    }
    if (entry.revents != 0) return IoResult::Done;
    // poll_timeout caps each wait at a minute, so an empty poll before the deadline just means
    // wait again.
    if (std::chrono::steady_clock::now() >= deadline) return IoResult::TimedOut;
  }
}

IoResult read_exact(int fd, std::span<char> out, Deadline deadline) {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t got = ::recv(fd, out.data() + done, out.size() - done, 0);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
      continue;
    }
    // recv returning 0 means the peer closed the stream before all the bytes came.
    if (got == 0) return IoResult::Closed;
    if (errno == EINTR) continue;
    if (errno == ECONNRESET) return IoResult::Closed;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return IoResult::Failed;
    if (auto waited = wait_for(fd, POLLIN, deadline); waited != IoResult::Done) {
      return waited;
    }
  }
  return IoResult::Done;
}

IoResult write_all(int fd, std::string_view data, Deadline deadline) {
  std::size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that would end
    // the process.
    ssize_t sent = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (sent >= 0) {
      done += static_cast<std::size_t>(sent);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EPIPE || errno == ECONNRESET) return IoResult::Closed;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return IoResult::Failed;
    if (auto waited = wait_for(fd, POLLOUT, deadline); waited != IoResult::Done) {
      return waited;
    }
  }
  return IoResult::Done;
}

std::optional<uid_t> peer_uid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // A short credentials structure is treated as unknown rather than partly read.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof credentials) {
    return std::nullopt;
  }
  return credentials.uid;
}

sockaddr_un unix_address(const std::string& path) {
  assert(path.size() < sizeof(sockaddr_un::sun_path));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy includes the terminating NUL, which the assert above guarantees still fits.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

}  // namespace kelvorin::shell

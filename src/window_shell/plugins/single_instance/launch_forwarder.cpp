#include "window_shell/plugins/single_instance/launch_forwarder.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "window_shell/plugins/single_instance/launch_message.h"
#include "window_shell/posix/connect_before.h"
#include "window_shell/posix/unique_fd.h"

namespace kelvorin::shell {
namespace {

// A connection to the listener at `socket_path` when it runs as this user; otherwise an
// invalid descriptor.
UniqueFd connect_to_own_listener(const std::string& socket_path, Deadline deadline) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  auto address = unix_address(socket_path);
  // Without blocking: a listener that has stopped accepting must not hold this launch
  // past its deadline.
  if (!fd.valid() || !connect_before(fd.get(), reinterpret_cast<const sockaddr*>(&address),
                                     sizeof address, deadline)) {
    return {};
  }
  // Arguments can carry sign-in codes; another user's socket in our place gets none.
  auto listener = peer_uid(fd.get());
  if (!listener || *listener != ::geteuid()) return {};
  return fd;
}

}  // namespace

bool own_listener_answers(const std::string& socket_path, Deadline deadline) {
  return connect_to_own_listener(socket_path, deadline).valid();
}

ForwardResult forward_launch(const std::string& socket_path, std::string_view message,
                             Deadline deadline) {
  UniqueFd fd = connect_to_own_listener(socket_path, deadline);
  if (!fd.valid()) return ForwardResult::NoListener;

  if (write_all(fd.get(), message, deadline) != IoResult::Done) return ForwardResult::Broken;
  std::array<char, LAUNCH_ACK.size()> ack{};
  if (read_exact(fd.get(), ack, deadline) != IoResult::Done ||
      std::string_view(ack.data(), ack.size()) != LAUNCH_ACK) {
    return ForwardResult::Broken;
  }
  return ForwardResult::Delivered;
}

}  // namespace kelvorin::shell

#include "window_shell/plugins/single_instance/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <thread>

#include "window_shell/plugins/single_instance/launch_forwarder.h"
#include "window_shell/plugins/single_instance/launch_message.h"
#include "window_shell/plugins/single_instance/launch_receiver.h"
#include "window_shell/plugins/single_instance/socket_io.h"
#include "window_shell/plugins/single_instance/socket_paths.h"

namespace kelvorin::shell {
namespace {

constexpr auto FIRST_BACKOFF = std::chrono::milliseconds(2);
constexpr auto MAX_BACKOFF = std::chrono::milliseconds(50);

// Binds and listens at `path`. Only the holder of the lock calls this, so whatever is at
// `path` was left by an owner that has ended or given up, and may go.
std::expected<OwnedSocket, SingleInstanceError> listen_at(const std::string& path, UniqueFd lock) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(system_error(("unlink " + path).c_str()));
  }
  OwnedSocket owned;
  owned.path = path;
  owned.lock = std::move(lock);
  owned.listener.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!owned.listener.valid()) return std::unexpected(system_error("socket"));
  auto address = unix_address(path);
  if (::bind(owned.listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
      0) {
    return std::unexpected(system_error(("bind " + path).c_str()));
  }
  // The folder is private already; this also keeps others out when it is not. Peers are
  // checked by their credentials in any case.
  struct stat info {};
  if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &info) != 0) {
    return std::unexpected(system_error(("chmod " + path).c_str()));
  }
  owned.device = info.st_dev;
  owned.inode = info.st_ino;
  if (::listen(owned.listener.get(), SOMAXCONN) != 0) {
    ::unlink(path.c_str());
    return std::unexpected(system_error("listen"));
  }
  return owned;
}

}  // namespace

SingleInstance::SingleInstance(std::string socket_path, std::unique_ptr<LaunchReceiver> receiver)
    : m_socket_path(std::move(socket_path)), m_receiver(std::move(receiver)) {}

SingleInstance::~SingleInstance() = default;

std::expected<SingleInstance::Acquired, SingleInstanceError> SingleInstance::acquire(
    std::string_view app_id, const Launch& launch, std::function<void(Launch)> on_launch,
    SingleInstanceOptions options) {
  assert(on_launch);
  auto paths = resolve_socket_paths(app_id, options.fallback_parent);
  if (!paths) return std::unexpected(paths.error());
  // A launch too large to send can still become the running instance; it only cannot
  // be handed to one.
  auto message = encode_launch(launch);
  UniqueFd lock(::open(paths->lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.valid()) return std::unexpected(system_error(("open " + paths->lock).c_str()));

  auto deadline = std::chrono::steady_clock::now() + options.acquire_timeout;
  auto backoff = FIRST_BACKOFF;
  for (;;) {
    if (message) {
      if (forward_launch(paths->socket, *message, deadline) == ForwardResult::Delivered) {
        return Forwarded{};
      }
    } else if (own_listener_answers(paths->socket, deadline)) {
      return std::unexpected(SingleInstanceError{
          SingleInstanceError::Code::LaunchTooLarge,
          message.error() == LaunchMessageError::TooManyArguments
              ? "an instance is running, and this launch has more than the " +
                    std::to_string(MAX_LAUNCH_ARGUMENTS) + " arguments that can be handed to it"
              : "an instance is running, and this launch's arguments and working directory "
                "exceed the " +
                    std::to_string(MAX_MESSAGE_BYTES) + " bytes that can be handed to it"});
    }
    // Nobody took the launch. Whoever holds the lock owns the socket; when nobody does,
    // the last owner has ended and this launch takes its place.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      auto owned = listen_at(paths->socket, std::move(lock));
      if (!owned) return std::unexpected(owned.error());
      auto receiver =
          LaunchReceiver::start(std::move(*owned), std::move(on_launch), options.receive_timeout);
      if (!receiver) return std::unexpected(receiver.error());
      return std::unique_ptr<SingleInstance>(
          new SingleInstance(paths->socket, std::move(*receiver)));
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return std::unexpected(system_error("flock"));

    // The owner is alive but not listening yet, or giving the socket up right now.
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      const auto seconds = std::chrono::ceil<std::chrono::seconds>(options.acquire_timeout).count();
      return std::unexpected(SingleInstanceError{
          SingleInstanceError::Code::Timeout,
          "an instance is running (it holds " + paths->lock +
              ") but did not take this launch within " + std::to_string(seconds) +
              " s; this launch ends rather than run a second instance over the same data. "
              "If that instance hangs, end it and launch again"});
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(backoff, deadline - now));
    backoff = std::min(backoff * 2, MAX_BACKOFF);
  }
}

}  // namespace kelvorin::shell

#pragma once

// One running instance per user and application: the first launch listens on a Unix
// socket, every later launch hands its arguments and working directory to it and ends.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "window_shell/plugins/single_instance/launch.h"
#include "window_shell/plugins/single_instance/single_instance_error.h"

namespace kelvorin::shell {

class LaunchReceiver;

// This launch was handed to the running instance; the caller ends with status 0.
struct Forwarded {};

struct SingleInstanceOptions {
  // How long the running instance gives one connection to deliver its whole message, so
  // that a stalled peer cannot hold back later launches.
  std::chrono::milliseconds receive_timeout{5000};
  // How long a launch keeps trying to reach the running instance or to take its place.
  std::chrono::milliseconds acquire_timeout{10000};
  // Where the private folder goes when $XDG_RUNTIME_DIR is not set (see
  // resolve_socket_paths).
  std::string fallback_parent = "/tmp";
};

class SingleInstance {
 public:
  using Acquired = std::variant<std::unique_ptr<SingleInstance>, Forwarded>;

  // Makes this launch the running instance for `app_id`, or hands `launch` to the one that
  // runs. A socket left by an instance that ended, even by a crash, never stops this: a
  // flock() on a lock file beside the socket decides which launch owns it, and the kernel
  // releases that lock when its owner ends. Launches started at the same moment thus end
  // with one running instance and every other launch acknowledged by it; a launch whose
  // connection breaks before the acknowledgement tries again.
  //
  // A SingleInstance: this process now listens (before this returns) and calls
  // `on_launch` on its own worker thread, one launch at a time in the order received,
  // never with its own `launch`. Texts that are not valid UTF-8 arrive repaired (invalid
  // bytes as U+FFFD). An exception from `on_launch` prints its text on standard error and
  // ends the receiving only; the socket is then given up, so later launches start as
  // running instances of their own instead of waiting.
  //
  // Forwarded: the running instance acknowledged `launch`.
  //
  // LaunchTooLarge: an instance runs, but `launch` exceeds MAX_MESSAGE_BYTES or
  // MAX_LAUNCH_ARGUMENTS and cannot be handed to it. Such a launch still becomes the running instance when none runs.
  //
  // Timeout: an instance holds the lock but took neither this launch nor gave way within
  // `options.acquire_timeout`.
  //
  // UnsafeDirectory: without $XDG_RUNTIME_DIR, the private folder exists but is no place
  // for the socket (see resolve_socket_paths); the message names it and what to do.
  //
  // Any thread; it may wait up to `options.acquire_timeout`.
  static std::expected<Acquired, SingleInstanceError> acquire(std::string_view app_id,
                                                              const Launch& launch,
                                                              std::function<void(Launch)> on_launch,
                                                              SingleInstanceOptions options = {});

  // Stops receiving and waits for a running callback to return, then closes and removes
  // the socket and releases the lock. Any thread but the callback's.
  ~SingleInstance();

  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The socket this instance listens on.
  const std::string& socket_path() const { return m_socket_path; }

 private:
  SingleInstance(std::string socket_path, std::unique_ptr<LaunchReceiver> receiver);

  std::string m_socket_path;
  std::unique_ptr<LaunchReceiver> m_receiver;
};

}  // namespace kelvorin::shell

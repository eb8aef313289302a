#pragma once

// The receiving side: the running instance taking launches from its socket and handing
// them, one at a time, to its callback.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "window_shell/plugins/single_instance/incoming_launch.h"
#include "window_shell/plugins/single_instance/launch.h"
#include "window_shell/plugins/single_instance/single_instance_error.h"
#include "window_shell/posix/serial_worker.h"
#include "window_shell/posix/unique_fd.h"

namespace kelvorin::shell {

// A listening socket together with the lock that entitles this process to it.
struct OwnedSocket {
  UniqueFd listener;  // bound, listening, non-blocking
  UniqueFd lock;      // holds the exclusive flock() on the lock file
  std::string path;
  // The file bound at `path`, so that only that file is removed at the end.
  dev_t device = 0;
  ino_t inode = 0;
};

// Connections the receiving thread reads at once. One more evicts the oldest of them: a
// launch delivers its message right after it connects, so the oldest is the one most
// likely stuck, and a flood of idle connections can neither exhaust descriptors nor
// keep a new launch out. A launch evicted before its acknowledgement tries again.
inline constexpr std::size_t MAX_OPEN_CONNECTIONS = 32;

class LaunchReceiver {
 public:
  // Starts two threads: the receiving thread accepts connections and reads them side by
  // side, each within `receive_timeout` of its own acceptance, so that a stalled peer
  // delays no other; it acknowledges each message that reads and queues its launch. The
  // worker thread calls `on_launch` with queued launches in order, one at a time. The
  // acknowledgement does not wait for the callback, so a later launch never waits for
  // what the callback does.
  //
  // If `on_launch` throws, its text goes to standard error and this receiver stops: it
  // closes and removes the socket and releases the lock, so that a later launch finds no
  // listener and starts as the running instance instead of waiting for this one.
  static std::expected<std::unique_ptr<LaunchReceiver>, SingleInstanceError> start(
      OwnedSocket socket, std::function<void(Launch)> on_launch,
      std::chrono::milliseconds receive_timeout);

  // Stops both threads (launches still queued are dropped), then closes and removes the
  // socket and releases the lock if the receiving thread has not already done so. Any
  // thread but the worker: never call it from `on_launch`.
  ~LaunchReceiver();

  LaunchReceiver(const LaunchReceiver&) = delete;
  LaunchReceiver& operator=(const LaunchReceiver&) = delete;

 private:
  LaunchReceiver(OwnedSocket socket, std::function<void(Launch)> on_launch,
                 std::chrono::milliseconds receive_timeout, UniqueFd stop_read,
                 UniqueFd stop_write);

  // Receiving thread.
  void receive_loop();
  // Takes one connection from the listener into `open`; on a lack of descriptors or
  // memory, sets `accept_again` to when to try next.
  void accept_one(std::vector<IncomingLaunch>& open, Deadline now, Deadline& accept_again);
  // Advances `connection` when poll reported `revents` for it and queues its launch once
  // acknowledged; whether it stays open.
  bool serve(IncomingLaunch& connection, short revents, Deadline now);
  void queue(Launch launch);

  // Any thread, the worker's too (a failed callback): it leaves the worker alone, which
  // stops itself on a failure and is stopped by the destructor otherwise.
  void request_stop();
  // Receiving thread, or the destructor once that thread has ended.
  void give_up_socket();

  const std::function<void(Launch)> m_on_launch;
  const std::chrono::milliseconds m_receive_timeout;
  OwnedSocket m_socket;
  // Readable once a stop is requested: wakes the receiving thread from any wait.
  UniqueFd m_stop_read;
  UniqueFd m_stop_write;

  std::mutex m_mutex;
  bool m_stopping = false;  // guarded by m_mutex

  // Calls m_on_launch with the launches queued, one at a time. Set before the receiving
  // thread starts and kept until it has ended.
  std::optional<SerialWorker> m_worker;
  std::thread m_receiving;
};

}  // namespace kelvorin::shell

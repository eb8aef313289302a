#pragma once

// The receiving side: the running instance taking launches from its socket and handing
// them, one at a time, to its callback.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "window_shell/plugins/single_instance/launch.h"
#include "window_shell/plugins/single_instance/single_instance_error.h"
#include "window_shell/plugins/single_instance/unique_fd.h"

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

class LaunchReceiver {
 public:
  // Starts two threads: the receiving thread accepts one connection at a time, reads and
  // checks its message within `receive_timeout`, acknowledges it and queues the launch;
  // the worker thread calls `on_launch` with queued launches in order, one at a time.
  // The acknowledgement does not wait for the callback, so a later launch never waits for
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

  void receive_loop();               // receiving thread
  void receive_one(int connection);  // receiving thread
  void call_loop();                  // worker thread
  void request_stop();               // any thread
  // Receiving thread, or the destructor once that thread has ended.
  void give_up_socket();

  const std::function<void(Launch)> m_on_launch;
  const std::chrono::milliseconds m_receive_timeout;
  OwnedSocket m_socket;
  // Readable once a stop is requested: wakes the receiving thread from any wait.
  UniqueFd m_stop_read;
  UniqueFd m_stop_write;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Launch> m_pending;  // guarded by m_mutex
  bool m_stopping = false;       // guarded by m_mutex

  std::thread m_worker;
  std::thread m_receiving;
};

}  // namespace kelvorin::shell

#pragma once

// One background thread that runs posted tasks one after another, in the order posted.
// The reachability probe waits on the network for seconds, and the second-launch callback
// may wait on the UI thread; running them here keeps the thread that hands them over
// responsive while the calls stay serial.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

namespace kelvorin::shell {

class SerialWorker {
 public:
  using Task = std::function<void()>;
  // Given the text of an exception out of a task, on the worker thread. The worker has
  // stopped by then: it drops what is waiting and runs nothing posted later.
  using FailureHandler = std::function<void(std::string_view text)>;

  // Whether destruction waits for the running task. An owner whose tasks reach into it
  // must wait; one whose task may be blocked on the thread destroying the worker must not.
  enum class AtDestruction { WaitForRunningTask, LeaveRunningTask };

  // Starts the thread; throws std::system_error when it cannot.
  SerialWorker(AtDestruction at_destruction, FailureHandler on_failure);
  // Stops, then waits for the running task or leaves it to end on its own as chosen. When
  // waiting, any thread but the worker's.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Queues `task`; nothing once stopped. Any thread.
  void post(Task task);
  // Drops the tasks not yet started and runs nothing posted later; the running one ends
  // as it will. Never waits, so a task may call it. Any thread.
  void stop();
  // Tasks posted and not yet started. Any thread.
  std::size_t waiting() const;

 private:
  struct Queue;
  // Shared with the thread, so it stays valid however long the last task runs.
  std::shared_ptr<Queue> m_queue;
  const AtDestruction m_at_destruction;
  std::thread m_thread;
};

}  // namespace kelvorin::shell

#pragma once

// One background thread that runs posted tasks one after another, in the order posted.
// The reachability probe waits on the network for seconds; running it here keeps the UI
// thread responsive while the calls stay serial.

#include <functional>
#include <memory>

namespace kelvorin {

class SerialWorker {
 public:
  using Task = std::function<void()>;

  SerialWorker();
  // Drops tasks not yet started and lets the thread end after the running one. Does not
  // wait for it: a task may be blocked on the UI thread, which may be the one destroying
  // this.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Queues `task`. Any thread. An exception out of a task is an unrecoverable error of
  // the program: its text goes to standard error and the process ends with status 101.
  void post(Task task);

 private:
  struct Queue;
  std::shared_ptr<Queue> m_queue;
};

}  // namespace kelvorin

/*
 * Runs posted tasks one at a time, in posting order, on one thread. The queue is shared between
 * the object and its thread, so a detached thread can outlive the SerialWorker. Stopping drops
 * queued tasks. A task that throws stops the worker and passes its text to the failure handler.
 */
#include "window_shell/posix/serial_worker.h"

#include <cassert>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace kelvorin::shell {

struct SerialWorker::Queue {
  explicit Queue(FailureHandler handler) : on_failure(std::move(handler)) {}

  const FailureHandler on_failure;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> tasks;  // guarded by mutex
  bool stopping = false;   // guarded by mutex

  void run() {
    for (;;) {
      Task task;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || !tasks.empty(); });
        if (stopping) return;
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      try {
        task();
      } catch (const std::exception& error) {
        // After a throw no later task runs: fail drops the rest before reporting.
        fail(error.what());
        return;
      } catch (...) {
        fail("unknown error in a task of a serial worker");
        return;
      }
    }
  }

  void stop() {
    std::deque<Task> dropped;
    {
      std::lock_guard lock(mutex);
      stopping = true;
      dropped.swap(tasks);
    }
    wake.notify_all();
    // `dropped` goes here, outside the lock: its tasks may own handles whose release runs
    // arbitrary code.
  }

  void fail(std::string_view text) {
    stop();
    on_failure(text);
  }
};

SerialWorker::SerialWorker(AtDestruction at_destruction, FailureHandler on_failure)
    : m_queue(std::make_shared<Queue>(std::move(on_failure))),
      m_at_destruction(at_destruction),
      m_thread([queue = m_queue] { queue->run(); }) {}

SerialWorker::~SerialWorker() {
  m_queue->stop();
  if (m_at_destruction == AtDestruction::LeaveRunningTask) {
    // The thread holds the queue through its own shared_ptr, so it can finish its running task
    // after this object is gone.
    m_thread.detach();
    return;
  }
  // Joining from the worker's own thread would deadlock, e.g. a task that destroys its own worker.
  assert(std::this_thread::get_id() != m_thread.get_id());
  m_thread.join();
}

void SerialWorker::post(Task task) {
  {
    std::lock_guard lock(m_queue->mutex);
    // A task posted after stop is dropped without notice.
    if (m_queue->stopping) return;
    m_queue->tasks.push_back(std::move(task));
  }
  m_queue->wake.notify_one();
}

void SerialWorker::stop() { m_queue->stop(); }

std::size_t SerialWorker::waiting() const {
  std::lock_guard lock(m_queue->mutex);
  return m_queue->tasks.size();
}

}  // namespace kelvorin::shell

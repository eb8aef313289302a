#include "lib/connectivity/serial_worker.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "window_shell/fatal_error.h"

namespace kelvorin {

struct SerialWorker::Queue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> tasks;
  bool stopping = false;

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
        shell::exit_with_fatal_error(error.what());
      } catch (...) {
        shell::exit_with_fatal_error("unknown error in a task of a serial worker");
      }
    }
  }
};

SerialWorker::SerialWorker() : m_queue(std::make_shared<Queue>()) {
  // The thread shares the queue, so it stays valid however long the last task runs.
  std::thread([queue = m_queue] { queue->run(); }).detach();
}

SerialWorker::~SerialWorker() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(m_queue->mutex);
    m_queue->stopping = true;
    dropped.swap(m_queue->tasks);
  }
  m_queue->wake.notify_all();
  // `dropped` goes here, outside the lock: its tasks may own handles whose release runs
  // arbitrary code.
}

void SerialWorker::post(Task task) {
  {
    std::lock_guard lock(m_queue->mutex);
    if (m_queue->stopping) return;
    m_queue->tasks.push_back(std::move(task));
  }
  m_queue->wake.notify_one();
}

}  // namespace kelvorin

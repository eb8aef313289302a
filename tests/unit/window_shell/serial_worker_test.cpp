/*
 * Checks SerialWorker, which runs posted tasks one at a time, in posting order, off the posting
 * thread. Its destructor either returns while a task still runs (LeaveRunningTask) or blocks until
 * that task ends (WaitForRunningTask); both modes drop the tasks still waiting. A task that throws
 * stops the worker: its text goes to the failure callback given at construction, and later posts
 * are not queued. The tests synchronise by spinning on atomics with yield.
 */
#include "window_shell/posix/serial_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kelvorin::shell {
namespace {

constexpr auto LEAVE = SerialWorker::AtDestruction::LeaveRunningTask;
constexpr auto WAIT = SerialWorker::AtDestruction::WaitForRunningTask;

// A failure callback that discards the text, for tests where no task throws.
void ignore_failure(std::string_view) {}

TEST(SerialWorker, RunsTasksOneAfterAnotherInOrder) {
  SerialWorker worker(LEAVE, ignore_failure);
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::atomic<int> done{0};
  for (int i = 0; i < 100; ++i) {
    worker.post([&, i] {
      // fetch_add returns the count from before this task entered, so any non-zero value means
      // another task was running at the same time.
      if (running.fetch_add(1) != 0) overlapped = true;
      {
        std::lock_guard lock(mutex);
        order.push_back(i);
      }
      running.fetch_sub(1);
      ++done;
    });
  }
  while (done.load() < 100) std::this_thread::yield();
  EXPECT_FALSE(overlapped.load());
  std::vector<int> expected(100);
  for (int i = 0; i < 100; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
}

TEST(SerialWorker, DestructionDropsWaitingTasksWithoutWaitingForTheRunningOne) {
  // Shared with the tasks: the first one may still be reading them after the test returns.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto second_ran = std::make_shared<std::atomic<bool>>(false);
  {
    SerialWorker worker(LEAVE, ignore_failure);
    worker.post([release, started] {
      *started = true;
      while (!release->load()) std::this_thread::yield();
    });
    worker.post([second_ran] { *second_ran = true; });
    while (!started->load()) std::this_thread::yield();
  }  // returns while the first task still runs
  *release = true;
  // Checked after release, when the first task is free to finish; the task queued behind it is
  // still expected never to have run.
  EXPECT_FALSE(second_ran->load());
}

TEST(SerialWorker, WaitingDestructionLetsTheRunningTaskFinishAndDropsTheRest) {
  // Sets its flag when the task holding it is released: dropping the waiting task is what
  // lets the running one finish, so a worker that ran it instead would never end.
  struct SetWhenReleased {
    std::atomic<bool>& flag;
    ~SetWhenReleased() { flag = true; }
  };
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  std::atomic<bool> first_finished{false};
  std::atomic<bool> second_ran{false};
  {
    SerialWorker worker(WAIT, ignore_failure);
    worker.post([&] {
      started = true;
      while (!release.load()) std::this_thread::yield();
      first_finished = true;
    });
    // This closure holds the only guard. When the destructor drops the waiting task unrun, the
    // closure is destroyed and sets release, which lets the first task end.
    worker.post([&, guard = std::make_shared<SetWhenReleased>(release)] { second_ran = true; });
    while (!started.load()) std::this_thread::yield();
    // waiting() counts only the queued task, not the one that is running.
    EXPECT_EQ(worker.waiting(), 1u);
  }  // returns only once the first task is done
  EXPECT_TRUE(first_finished.load());
  EXPECT_FALSE(second_ran.load());
}

TEST(SerialWorker, AFailedTaskStopsTheWorkerAndHandsItsTextOn) {
  struct Case {
    std::function<void()> task;
    std::string text;
  };
  const Case cases[] = {
      {[] { throw std::runtime_error("a task broke"); }, "a task broke"},
      {[] { throw 7; }, "unknown error in a task of a serial worker"},
  };
  for (const auto& c : cases) {
    std::mutex mutex;
    std::string reported;
    std::atomic<bool> failed{false};
    std::atomic<bool> later_ran{false};
    // Declared after the state its callback captures, so the worker is destroyed first at the end
    // of each pass.
    SerialWorker worker(WAIT, [&](std::string_view text) {
      std::lock_guard lock(mutex);
      reported = text;
      failed = true;
    });
    worker.post(c.task);
    // Posted before the failure is seen, so it may already be queued; it is still expected never
    // to run.
    worker.post([&] { later_ran = true; });
    while (!failed.load()) std::this_thread::yield();
    worker.post([&] { later_ran = true; });
    // Once the worker has failed, posting queues nothing.
    EXPECT_EQ(worker.waiting(), 0u);
    {
      std::lock_guard lock(mutex);
      EXPECT_EQ(reported, c.text);
    }
    EXPECT_FALSE(later_ran.load());
  }
}

}  // namespace
}  // namespace kelvorin::shell

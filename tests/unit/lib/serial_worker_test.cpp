/*
 * Tests of SerialWorker's contract: posted tasks run one at a time in posting order, destroying
 * the worker drops queued tasks without waiting for the task in progress, and an exception that
 * escapes a task ends the process with code 101 and the exception's message.
 */
#include "lib/connectivity/serial_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kelvorin {
namespace {

TEST(SerialWorker, RunsTasksOneAfterAnotherInOrder) {
  SerialWorker worker;
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::atomic<int> done{0};
  for (int i = 0; i < 100; ++i) {
    worker.post([&, i] {
      // fetch_add returns the count from before this task entered, so any nonzero value means
      // another task was inside at the same time.
      if (running.fetch_add(1) != 0) overlapped = true;
      {
        std::lock_guard lock(mutex);
        order.push_back(i);
      }
      running.fetch_sub(1);
      // done is bumped last, so the spin loop below ends only after all 100 bodies have finished
      // and order is complete.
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
    SerialWorker worker;
    worker.post([release, started] {
      *started = true;
      while (!release->load()) std::this_thread::yield();
    });
    // The first task is still spinning when the block closes, so this flag stays false only if the
    // destructor dropped the queued task instead of running it.
    worker.post([second_ran] { *second_ran = true; });
    while (!started->load()) std::this_thread::yield();
  }  // returns while the first task still runs
  *release = true;
  EXPECT_FALSE(second_ran->load());
}

TEST(SerialWorkerDeathTest, AnExceptionOutOfATaskEndsTheProcessWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SerialWorker worker;
        worker.post([] { throw std::runtime_error("a task broke"); });
        std::this_thread::sleep_for(std::chrono::hours(1));
      },
      testing::ExitedWithCode(101), "a task broke");
}

}  // namespace
}  // namespace kelvorin

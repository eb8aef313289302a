/*
 * Checks that an exception thrown by a task posted to ProbeWorker's worker ends the whole process
 * with exit code 101 and prints the exception's message.
 */
#include "lib/connectivity/probe_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace kelvorin {
namespace {

TEST(ProbeWorkerDeathTest, AnExceptionOutOfATaskEndsTheProcessWith101) {
  // The threadsafe style runs the test binary again in the child, which a process that already has
  // the worker thread needs.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ProbeWorker probe;
        probe.worker.post([] { throw std::runtime_error("a task broke"); });
        std::this_thread::sleep_for(std::chrono::hours(1));
      },
      testing::ExitedWithCode(101), "a task broke");
}

}  // namespace
}  // namespace kelvorin

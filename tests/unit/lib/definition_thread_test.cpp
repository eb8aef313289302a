/*
 * Tests run_on_definition_thread. It runs a job on its own thread named "app-definition", with a
 * stack of at least DEFINITION_THREAD_STACK_SIZE, and joins that thread before returning. If the
 * job throws, it prints the exception's text to stderr and returns false. If the thread cannot be
 * created, it raises a fatal error that names the requested stack size, and the job never runs.
 */
#include "lib/startup/definition_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <thread>

#include "shell_fixture.h"

namespace kelvorin {
namespace {

TEST(DefinitionThread, RunsOnABigNamedStackAndIsJoined) {
  std::size_t stack = 0;
  char name[16] = {};
  std::thread::id id;
  // The locals are read right after the call returns, which relies on the thread having been
  // joined.
  EXPECT_TRUE(run_on_definition_thread([&] {
    pthread_attr_t attributes;
    // pthread_getattr_np reports the running thread's real attributes, and the system may round
    // the stack up, so the check below uses at least rather than equal.
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    // Linux thread names hold at most 15 characters plus NUL, so a 16-byte buffer fits
    // "app-definition".
    pthread_getname_np(pthread_self(), name, sizeof name);
    id = std::this_thread::get_id();
  }));
  EXPECT_GE(stack, DEFINITION_THREAD_STACK_SIZE);
  EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_STREQ(name, "app-definition");
  // 8 * 1024 * 1024 is 8388608 bytes.
  EXPECT_EQ(DEFINITION_THREAD_STACK_SIZE, 8u * 1024 * 1024);
}

TEST(DefinitionThread, AFailedJobPrintsItsTextAndReportsFalse) {
  testing::internal::CaptureStderr();
  const bool finished =
      run_on_definition_thread([] { throw std::runtime_error("definition is broken"); });
  EXPECT_FALSE(finished);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "definition is broken\n");
}

TEST(DefinitionThread, AThreadThatCannotStartIsFatalAndNamesItsStack) {
  struct Case {
    std::size_t stack_size;
    std::string_view message;
  };
  for (const Case& c : std::initializer_list<Case>{
           // Below the system's least stack.
           {1024, "unable to create thread with 1024 bytes stack: Invalid argument"},
           // More than the address space holds.
           {std::size_t{1} << 50,
            "unable to create thread with 1073741824MiB stack: Resource temporarily unavailable"},
       }) {
    bool ran = false;
    EXPECT_EQ(testing_support::fatal_error_of(
                  [&] { (void)run_on_definition_thread([&] { ran = true; }, c.stack_size); }),
              c.message);
    // ran stays false, which shows the job is never run when its thread fails to start.
    EXPECT_FALSE(ran);
  }
}

}  // namespace
}  // namespace kelvorin

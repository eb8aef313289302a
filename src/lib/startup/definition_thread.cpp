/*
 * One job runs on a new POSIX thread with a chosen stack size while the caller blocks until it
 * ends. The result reports whether the job returned normally. An exception from the job is printed
 * to standard error and counts as failure, and a thread that cannot be created raises a fatal
 * error.
 */
#include "lib/startup/definition_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "window_shell/fatal_error.h"

namespace kelvorin {
namespace {

struct Job {
  // This reference is valid because the caller joins the thread before the job leaves scope.
  const std::function<void()>& work;
  bool finished = false;
};

void* definition_thread_main(void* argument) {
  auto* job = static_cast<Job*>(argument);
  pthread_setname_np(pthread_self(), "app-definition");
  try {
    job->work();
    job->finished = true;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
  } catch (...) {
    std::fputs("unknown error while building the application definition\n", stderr);
  }
  return nullptr;
}

// "8MiB" for whole mebibytes, as the usual size reads; the bytes otherwise.
std::string stack_size_text(std::size_t bytes) {
  constexpr std::size_t MIB = std::size_t{1024} * 1024;
  // 8388608 reads "8MiB" and 1000000 reads "1000000 bytes". Zero is excluded, so it reads "0
  // bytes".
  if (bytes != 0 && bytes % MIB == 0) return std::to_string(bytes / MIB) + "MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

bool run_on_definition_thread(const std::function<void()>& job, std::size_t stack_size) {
  Job state{job};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int result = pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread{};
  // If setting the stack size fails, creation is skipped, and that error code goes into the fatal
  // message.
  if (result == 0) result = pthread_create(&thread, &attributes, definition_thread_main, &state);
  pthread_attr_destroy(&attributes);
  if (result != 0) {
    throw shell::FatalError(
        "unable to create thread with " + stack_size_text(stack_size) + " stack",
        std::strerror(result));
  }
  pthread_join(thread, nullptr);
  return state.finished;
}

}  // namespace kelvorin

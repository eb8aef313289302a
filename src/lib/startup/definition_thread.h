#pragma once

// The start-up thread that builds the application definition: a stack of its own large
// enough for the generated data's construction, started and joined at once.

#include <cstddef>
#include <functional>

namespace kelvorin {

inline constexpr std::size_t DEFINITION_THREAD_STACK_SIZE = std::size_t{8} * 1024 * 1024;

// Runs `job` on a new thread named "app-definition" with a stack of `stack_size` bytes and
// waits for it. True when it returned; false when it threw, after its text went to
// standard error. A thread that cannot be created is an unrecoverable error, "unable to
// create thread with <size> stack: <reason>", the size in MiB when it is a whole number of
// them ("8MiB" by default). Main thread, during start-up.
bool run_on_definition_thread(const std::function<void()>& job,
                              std::size_t stack_size = DEFINITION_THREAD_STACK_SIZE);

}  // namespace kelvorin

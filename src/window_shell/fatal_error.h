#pragma once

// The one exception of the program: an unrecoverable error. Thrown where the system says
// "unrecoverable"; caught at the top of each thread. On the UI thread the window shell
// prints what() to standard error and ends the process with status FATAL_EXIT_STATUS.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvorin::shell {

inline constexpr int FATAL_EXIT_STATUS = 101;

class FatalError : public std::runtime_error {
 public:
  // what() is `message`.
  explicit FatalError(const std::string& message) : std::runtime_error(message) {}
  // what() is `message`, ": " and the description of the error that caused it.
  FatalError(std::string_view message, std::string_view cause)
      : std::runtime_error(std::string(message) + ": " + std::string(cause)) {}
};

// Prints the error's text and a line feed to standard error and ends the process with
// FATAL_EXIT_STATUS. Any thread; for the top of a thread that the process cannot outlive.
[[noreturn]] void exit_with_fatal_error(std::string_view text);

}  // namespace kelvorin::shell

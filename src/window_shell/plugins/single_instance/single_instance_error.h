#pragma once

// Why a launch could neither become the running instance nor hand its launch over.

#include <string>

namespace kelvorin::shell {

struct SingleInstanceError {
  enum class Code {
    // The application identifier cannot name a file: empty, with "/" or NUL, or
    // starting with ".".
    InvalidAppId,
    // The private folder exists but is not a folder of ours that only we can enter.
    UnsafeDirectory,
    // The socket's path does not fit in a Unix socket address.
    PathTooLong,
    // An instance runs, and this launch's arguments and working directory exceed what a
    // message can hand to it.
    LaunchTooLarge,
    // A system call failed; the message names it and the system's reason.
    System,
    // The running instance neither took the launch nor gave way in the allowed time.
    Timeout,
  };

  Code code = Code::System;
  std::string message;

  friend bool operator==(const SingleInstanceError&, const SingleInstanceError&) = default;
};

// A System error for the failed call `what` with the current errno.
SingleInstanceError system_error(const char* what);

}  // namespace kelvorin::shell

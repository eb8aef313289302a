#pragma once

// Running a shell command from a test, as the desktop's tools (gdbus) are run.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace kelvorin::shell::testing {

struct Outcome {
  int status = -1;  // the exit status, or -1 when it did not exit normally
  std::string output;
};

// Runs `command` with /bin/sh to its end; its exit status and what it printed on either
// stream. Any thread.
inline Outcome run_command(const std::string& command) {
  Outcome outcome;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    outcome.output.append(buffer.data(), n);
  }
  const int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace kelvorin::shell::testing

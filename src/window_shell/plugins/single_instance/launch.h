#pragma once

// What one launch of the program hands to the running instance.

#include <string>
#include <vector>

namespace kelvorin::shell {

struct Launch {
  // The launch's process arguments in order; the first is the path it was started by.
  std::vector<std::string> args;
  // The launch's working directory; empty when the system could not tell it.
  std::string cwd;

  friend bool operator==(const Launch&, const Launch&) = default;
};

// This process's launch: `argc`/`argv` as main() received them and the current folder.
Launch current_launch(int argc, const char* const* argv);

}  // namespace kelvorin::shell

#pragma once

// What one launch of the program hands to the running instance.

#include <string>
#include <vector>

#include "window_shell/system/activation_token.h"

namespace kelvorin::shell {

struct Launch {
  // The launch's process arguments in order; the first is the path it was started by.
  std::vector<std::string> args;
  // The launch's working directory; empty when the system could not tell it.
  std::string cwd;
  // The token the desktop gave this launch to raise a window with ($XDG_ACTIVATION_TOKEN,
  // else $DESKTOP_STARTUP_ID); empty when none came. At most MAX_ACTIVATION_TOKEN_BYTES
  // bytes: a longer one cannot be sent.
  std::string activation_token = {};

  friend bool operator==(const Launch&, const Launch&) = default;
};

// This process's launch: `args` (its arguments as text, program path first), the current
// folder and the activation token of its environment.
Launch current_launch(std::vector<std::string> args);

}  // namespace kelvorin::shell

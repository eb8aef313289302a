#pragma once

// The unrecoverable error of building the definition: a pattern or version text that does
// not parse. The inputs are fixed when the program is built, so a correctly built program
// never meets it; it ends the definition thread.
//
// It is the window shell's FatalError where that type is available, so that the thread's
// top level handles it like every other unrecoverable error; a local type of the same
// shape stands in for builds without it.

#if __has_include("window_shell/fatal_error.h")
#include "window_shell/fatal_error.h"

namespace kelvorin::definition {
using DefinitionFailure = shell::FatalError;
}  // namespace kelvorin::definition

#else
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvorin::definition {

class DefinitionFailure : public std::runtime_error {
 public:
  explicit DefinitionFailure(const std::string& message) : std::runtime_error(message) {}
  // what() is `message`, ": " and the description of the error that caused it.
  DefinitionFailure(std::string_view message, std::string_view cause)
      : std::runtime_error(std::string(message) + ": " + std::string(cause)) {}
};

}  // namespace kelvorin::definition
#endif

#pragma once

// The unrecoverable error of building the definition: a pattern or version text that does
// not parse. The inputs are fixed when the program is built, so a correctly built program
// never meets it; it ends the definition thread.
//
// It is the window shell's FatalError, so that the thread's top level handles it like every
// other unrecoverable error.

#include "window_shell/fatal_error.h"

namespace kelvorin::definition {
using DefinitionFailure = shell::FatalError;
}  // namespace kelvorin::definition

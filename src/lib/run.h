#pragma once

namespace kelvorin {

// Assembles the application for main()'s `argc`/`argv` and runs its event loop. The event
// loop ends the process itself, so this never returns.
[[noreturn]] void run(int argc, const char* const* argv);

}  // namespace kelvorin

#pragma once

namespace kelvorin {

// Assembles the application and runs its event loop. The event loop ends the
// process itself, so this never returns.
[[noreturn]] void run();

}  // namespace kelvorin

#pragma once

// The application's page-load hook, as run() installs it.

#include <functional>

#include "lib/startup/startup_memory.h"
#include "window_shell/web_view.h"

namespace kelvorin {

// Each report goes to the splash page's trigger (on_splash_loaded), then to a
// StartupMemoryRelease of this hook's own that runs `release_memory`. UI thread.
shell::PageLoadHook page_load_hook(std::function<void()> release_memory = return_freed_heap_pages);

}  // namespace kelvorin

#pragma once

// The run-event handler that run() gives the event loop: each event goes to the parts of
// the shell that act on it.

#include "window_shell/app_handle.h"
#include "window_shell/run_event.h"

namespace kelvorin {

// Opened: the sign-in links (on_run_event of incoming_links.h); NetworkAvailable: the
// offline page's retry (on_network_event). UI thread.
void handle_run_event(const shell::AppHandle& app, const shell::RunEvent& event);

}  // namespace kelvorin

#pragma once

// The run-event handler: of all run events it acts on the desktop asking the application
// to open URLs; every other event is left to the window shell.

#include "window_shell/app_handle.h"
#include "window_shell/run_event.h"

namespace kelvorin {

// Opened URLs go to handle_incoming_urls with client_app_url() read now. UI thread.
void on_run_event(const shell::AppHandle& app, const shell::RunEvent& event);

}  // namespace kelvorin

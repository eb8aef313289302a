#pragma once

// The shell's one page command, retry_connect, and the command dispatcher that runs it.

#include <cstdint>

#include "window_shell/app_handle.h"
#include "window_shell/command_call.h"

namespace kelvorin {

inline constexpr std::string_view RETRY_CONNECT_COMMAND = "retry_connect";

// Probes the target that begin_remote_navigation would take, leaving a waiting sign-in
// target in the slot, and when it answers and window "main" exists, sets
// RemoteNavigationStarted, focuses the window, takes the target (resolve_remote_target)
// and navigates the window to it, and answers true; false otherwise (a sign-in target
// still waits for the next retry). A probing road as PendingAuthNavigation
// (shared_states.h) describes, with `seen` the count the caller read before the call (now,
// for the first form): after a sign-in navigation a reachable target still answers true,
// and the window stays on the sign-in target. Writes no log line of its own.
// Blocks for the probe: the probe worker runs it.
bool retry_connect(const shell::AppHandle& app);
bool retry_connect(const shell::AppHandle& app, std::uint64_t seen);

// The command dispatcher. Takes exactly "retry_connect" (byte for byte): reads the
// sign-in navigation count, runs retry_connect with it and the application's handle on the
// probe worker and answers JSON true or false when it is done; page arguments are not
// read. Gives every other name back. UI thread.
bool dispatch_shell_command(shell::CommandCall call);

}  // namespace kelvorin

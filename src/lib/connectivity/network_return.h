#pragma once

// A retry of the offline page as soon as the desktop's network monitor reports the network
// available, rather than at the page's next tick. The monitor only ever brings a retry
// forward: the page's own retries go on whatever it reports, since it counts no loopback
// and knows nothing of a server that restarts.

#include <atomic>

#include "url/url.h"
#include "window_shell/app_handle.h"
#include "window_shell/run_event.h"

namespace kelvorin {

// Registered by the setup step.
struct NetworkReturnRetry {
  // A retry asked for by the monitor is waiting for the probe worker; more reports meanwhile
  // add none.
  std::atomic<bool> queued{false};
};

// Whether `url` is the built-in offline page.
bool is_offline_page(const url::Url& url);

// For a NetworkAvailable run event while window "main" shows the built-in offline page:
// one line, "network_monitor: network available, retrying now", and retry_connect on the
// probe worker with the sign-in count read now, as the page's own retry runs; nothing
// while such a retry waits to begin. Every other event, and any other page, is left alone.
// UI thread.
void on_network_event(const shell::AppHandle& app, const shell::RunEvent& event);

}  // namespace kelvorin

#pragma once

// Where reachability probes run: one serial worker thread per application, registered as
// state by the setup step, so that no probe holds the UI thread and probes still run one
// after another in the order they were asked for.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "window_shell/app_handle.h"
#include "window_shell/fatal_error.h"
#include "window_shell/posix/serial_worker.h"

namespace kelvorin {

using ReachabilityProbe = std::function<bool(std::string_view url)>;

struct ProbeWorker {
  // `probe` answers whether a URL's server accepts a TCP connection; empty for the
  // system's probe. Tests register their own before the setup step, which then keeps it.
  explicit ProbeWorker(ReachabilityProbe probe = {}) : is_reachable(std::move(probe)) {}

  const ReachabilityProbe is_reachable;
  // Not waited for at the end: a probe may be blocked on the UI thread, which may be the
  // one ending the application. An exception out of a probe is an unrecoverable error.
  shell::SerialWorker worker{shell::SerialWorker::AtDestruction::LeaveRunningTask,
                             [](std::string_view text) { shell::exit_with_fatal_error(text); }};

  // The answer of the probe started by probe_ahead, once it has ended: the URL probed and
  // whether it was reachable. Held for one read or write.
  struct Answer {
    std::string url;
    bool reachable = false;
  };
  std::mutex ahead_mutex;
  std::optional<Answer> ahead;
};

// The registered probe's answer for `url`; without one, is_app_reachable's with the
// system's resolver and connector and the window shell's proxy lookup, so that the probe
// goes the way the web view will go. Blocks for the whole probe: never call it on the UI
// thread. Any other thread.
bool probe_reachable(const shell::AppHandle& app, std::string_view url);

// Probes `url` on the probe worker now, for the first remote navigation to take the answer
// when it goes to the same URL: the name lookup and the connect then overlap the window's
// and the web process's start instead of following the splash page's load. Nothing
// without a registered worker. Any thread.
void probe_ahead(const shell::AppHandle& app, std::string url);

// The answer of probe_ahead's probe when it was for `url` and has ended; taken at most
// once, and only this way: every other probe asks afresh. Any thread.
std::optional<bool> take_answer_ahead(const shell::AppHandle& app, std::string_view url);

// Runs `task` on the probe worker, after every task posted before it; on the calling
// thread at once when no worker is registered. Any thread.
void run_on_probe_worker(const shell::AppHandle& app, std::function<void()> task);

}  // namespace kelvorin

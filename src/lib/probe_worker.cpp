/*
 * Routes reachability probes and background tasks through the ProbeWorker state when it is
 * registered. Otherwise they run directly on the calling thread.
 */
#include "lib/probe_worker.h"

#include "lib/reachability.h"

namespace kelvorin {

// An empty probe is replaced by is_app_reachable, so is_reachable is always callable.
ProbeWorker::ProbeWorker(ReachabilityProbe probe)
    : is_reachable(probe ? std::move(probe) : ReachabilityProbe([](std::string_view url) {
        return is_app_reachable(url);
      })) {}

bool probe_reachable(const shell::AppHandle& app, std::string_view url) {
  if (const auto probe = app.try_state<ProbeWorker>()) return probe->is_reachable(url);
  return is_app_reachable(url);
}

void run_on_probe_worker(const shell::AppHandle& app, std::function<void()> task) {
  if (const auto probe = app.try_state<ProbeWorker>()) {
    probe->worker.post(std::move(task));
  } else {
    // Before the setup step registers ProbeWorker, the task runs synchronously here.
    task();
  }
}

}  // namespace kelvorin

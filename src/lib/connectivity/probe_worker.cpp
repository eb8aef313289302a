/*
 * Runs reachability probes through the application's registered ProbeWorker when there is one. A
 * registered probe function replaces the system probe, and the serial worker runs queued tasks.
 * probe_ahead's task stores its answer in the single ahead slot under ahead_mutex, and
 * take_answer_ahead consumes it. Without the state, the system probe is used and tasks run on the
 * calling thread.
 */
#include "lib/connectivity/probe_worker.h"

#include "lib/connectivity/reachability.h"
#include "window_shell/system/proxy_lookup.h"

namespace kelvorin {

bool probe_reachable(const shell::AppHandle& app, std::string_view url) {
  if (const auto probe = app.try_state<ProbeWorker>(); probe && probe->is_reachable) {
    return probe->is_reachable(url);
  }
  ReachabilityServices services = system_reachability_services();
  // A failed proxy lookup becomes nullopt, which is_app_reachable treats as a direct probe.
  services.proxies = [&app](const std::string& target) -> std::optional<std::vector<std::string>> {
    auto ways = shell::lookup_proxies(app, target);
    if (!ways) return std::nullopt;
    return std::move(*ways);
  };
  return is_app_reachable(url, services);
}

void probe_ahead(const shell::AppHandle& app, std::string url) {
  const auto probe = app.try_state<ProbeWorker>();
  if (!probe) return;
  // The task looks the state up again rather than holding it: the state owns the worker,
  // whose queue holds the task.
  probe->worker.post([app, url = std::move(url)] {
    const bool reachable = probe_reachable(app, url);
    if (const auto state = app.try_state<ProbeWorker>()) {
      std::lock_guard lock(state->ahead_mutex);
      // Replaces any answer not yet taken; only the latest is kept.
      state->ahead = ProbeWorker::Answer{url, reachable};
    }
  });
}

std::optional<bool> take_answer_ahead(const shell::AppHandle& app, std::string_view url) {
  const auto probe = app.try_state<ProbeWorker>();
  if (!probe) return std::nullopt;
  std::lock_guard lock(probe->ahead_mutex);
  // An answer for a different URL stays in the slot.
  if (!probe->ahead || probe->ahead->url != url) return std::nullopt;
  // Emptying the slot makes a second take for the same URL return nothing.
  return std::exchange(probe->ahead, std::nullopt)->reachable;
}

void run_on_probe_worker(const shell::AppHandle& app, std::function<void()> task) {
  if (const auto probe = app.try_state<ProbeWorker>()) {
    probe->worker.post(std::move(task));
  } else {
    task();
  }
}

}  // namespace kelvorin

#include "lib/connectivity/probe_worker.h"

#include "lib/connectivity/reachability.h"
#include "window_shell/proxy_lookup.h"

namespace kelvorin {

bool probe_reachable(const shell::AppHandle& app, std::string_view url) {
  if (const auto probe = app.try_state<ProbeWorker>(); probe && probe->is_reachable) {
    return probe->is_reachable(url);
  }
  ReachabilityServices services = system_reachability_services();
  services.proxies = [&app](const std::string& target) -> std::optional<std::vector<std::string>> {
    auto ways = shell::lookup_proxies(app, target);
    if (!ways) return std::nullopt;
    return std::move(*ways);
  };
  return is_app_reachable(url, services);
}

void run_on_probe_worker(const shell::AppHandle& app, std::function<void()> task) {
  if (const auto probe = app.try_state<ProbeWorker>()) {
    probe->worker.post(std::move(task));
  } else {
    task();
  }
}

}  // namespace kelvorin

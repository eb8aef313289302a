#include "lib/connectivity/network_return.h"

#include <string>

#include "lib/connectivity/probe_worker.h"
#include "lib/connectivity/retry_command.h"
#include "lib/main_window/main_window.h"
#include "lib/sign_in/sign_in_handover.h"
#include "lib/startup/diagnostic_log.h"
#include "window_shell/builtin_pages/builtin_origin.h"
#include "window_shell/window.h"

namespace kelvorin {

bool is_offline_page(const url::Url& url) {
  const auto offline = shell::builtin_url(OFFLINE_PAGE);
  return offline && shell::is_builtin_url(url) && url.host() == offline->host() &&
         url.path() == offline->path();
}

void on_network_event(const shell::AppHandle& app, const shell::RunEvent& event) {
  if (!std::holds_alternative<shell::run_event::NetworkAvailable>(event)) return;
  const auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!window) return;
  // While a retry's navigation is under way the window reports its target, not the page.
  const auto shown = window->url();
  if (!shown || !is_offline_page(*shown)) return;
  const auto retry = app.try_state<NetworkReturnRetry>();
  if (retry && retry->queued.exchange(true)) return;
  deep_link_log(app, "network_monitor: network available, retrying now");
  run_on_probe_worker(app, [app, seen = sign_in_navigations(app)] {
    // Cleared as the retry begins: a report that comes during its probe asks again.
    if (const auto state = app.try_state<NetworkReturnRetry>()) state->queued.store(false);
    (void)retry_connect(app, seen);
  });
}

}  // namespace kelvorin

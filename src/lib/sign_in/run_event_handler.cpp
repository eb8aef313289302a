/*
 * The desktop's opened-URLs run event goes to the incoming-link handling. All other events return
 * at once.
 */
#include "lib/sign_in/run_event_handler.h"

#include "lib/connectivity/client_app_url.h"
#include "lib/sign_in/incoming_links.h"

namespace kelvorin {

void on_run_event(const shell::AppHandle& app, const shell::RunEvent& event) {
  const auto* opened = std::get_if<shell::run_event::Opened>(&event);
  if (opened == nullptr) return;
  handle_incoming_urls(app, client_app_url(), opened->urls);
}

}  // namespace kelvorin

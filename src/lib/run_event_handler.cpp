/*
 * Forwards each run event to the sign-in link handler, then to the network handler.
 */
#include "lib/run_event_handler.h"

#include "lib/connectivity/network_return.h"
#include "lib/sign_in/incoming_links.h"

namespace kelvorin {

void handle_run_event(const shell::AppHandle& app, const shell::RunEvent& event) {
  on_run_event(app, event);
  on_network_event(app, event);
}

}  // namespace kelvorin

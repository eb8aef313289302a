#include "lib/main_window/load_failure_recovery.h"

#include "lib/main_window/main_window.h"
#include "lib/main_window/navigation_policy.h"
#include "lib/sign_in/sign_in_handover.h"
#include "lib/startup/diagnostic_log.h"
#include "window_shell/builtin_pages/builtin_origin.h"
#include "window_shell/window.h"

namespace kelvorin {

std::string load_failure_reason(const shell::LoadFailure& failure) {
  // The engine's texts name hosts, not addresses; should one ever quote the address, its
  // query must not reach the log either.
  std::string reason = failure.reason;
  const std::string address(failure.url.href());
  const std::string shown = redacted(address);
  for (auto at = reason.find(address); at != std::string::npos;
       at = reason.find(address, at + shown.size())) {
    reason.replace(at, address.size(), shown);
  }
  return reason;
}

void handle_main_load_failure(const shell::AppHandle& app, const shell::LoadFailure& failure,
                              std::string_view app_host) {
  std::string line =
      "load_failed: " + redacted(failure.url.href()) + " (" + load_failure_reason(failure) + ")";
  if (!is_web_application_url(failure.url, app_host)) {
    deep_link_log(app, line);
    return;
  }
  const auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!window) return;
  line += ", showing bundled offline screen";
  if (keep_failed_sign_in(app, failure.url)) line += "; the sign-in link waits for the retry";
  deep_link_log(app, line);
  // The page shown may be the web application's, where a relative 'offline.html' would
  // name a page of its server: the built-in page goes by its full address.
  if (const auto offline = shell::builtin_url(OFFLINE_PAGE)) (void)window->navigate(*offline);
}

}  // namespace kelvorin

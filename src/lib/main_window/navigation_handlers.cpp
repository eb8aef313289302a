#include "lib/main_window/navigation_handlers.h"

#include "lib/main_window/main_window.h"
#include "lib/main_window/navigation_policy.h"
#include "lib/main_window/unclicked_hand_overs.h"
#include "lib/main_window/window_navigation.h"
#include "lib/startup/diagnostic_log.h"
#include "window_shell/plugins/opener/opener_plugin.h"

namespace kelvorin {

shell::NewWindowAnswer redirect_new_window(const shell::AppHandle& app, const url::Url& url,
                                           const shell::NewWindowFeatures& features,
                                           std::string_view app_host) {
  if (!is_navigation_allowed_in_webview(url, app_host)) {
    handle_blocked_navigation(app, url, app_host, features.clicked);
  } else if (const auto window = app.get_window(MAIN_WINDOW_LABEL)) {
    navigate_window(*window, url.href());
  }
  return shell::NewWindowAnswer::deny();
}

bool goes_to_default_handler(const url::Url& url, std::string_view app_host) {
  const std::string_view scheme = url.scheme();
  if (scheme == "mailto" || scheme == "tel") return true;
  if (scheme != "http" && scheme != "https") return false;
  const auto host = url.host();
  return host && !is_kelvorin_host(*host, app_host);
}

void handle_blocked_navigation(const shell::AppHandle& app, const url::Url& url,
                               std::string_view app_host, bool clicked) {
  if (!goes_to_default_handler(url, app_host)) return;
  const auto bound = clicked ? nullptr : app.try_state<UnclickedHandOvers>();
  switch (bound ? bound->ask() : UnclickedHandOvers::Answer::HandOver) {
    case UnclickedHandOvers::Answer::HandOver:
      break;
    case UnclickedHandOvers::Answer::DropAndSay:
      deep_link_log(app,
                    "handle_blocked_navigation: more than one link a second without a click, "
                    "dropping " +
                        redacted(url.href()) + " and those that follow it");
      return;
    case UnclickedHandOvers::Answer::Drop:
      return;
  }
  if (const auto* opener = app.plugin<shell::OpenerPlugin>()) (void)opener->open_url(url.href());
}

}  // namespace kelvorin

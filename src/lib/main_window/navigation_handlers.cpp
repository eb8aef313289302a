#include "lib/main_window/navigation_handlers.h"

#include "lib/main_window/main_window.h"
#include "lib/main_window/navigation_policy.h"
#include "lib/main_window/window_navigation.h"
#include "window_shell/plugins/opener/opener_plugin.h"

namespace kelvorin {

bool filter_main_navigation(const shell::AppHandle& app, const url::Url& url,
                            std::string_view app_host) {
  const bool allowed = is_navigation_allowed_in_webview(url, app_host);
  if (!allowed) handle_blocked_navigation(app, url, app_host);
  return allowed;
}

shell::NewWindowAnswer redirect_new_window(const shell::AppHandle& app, const url::Url& url,
                                           const shell::NewWindowFeatures& /*features*/,
                                           std::string_view app_host) {
  if (!is_navigation_allowed_in_webview(url, app_host)) {
    handle_blocked_navigation(app, url, app_host);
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
  return host && !is_kelvorin_host(*host, app_host) && !is_builtin_asset_host(*host);
}

void handle_blocked_navigation(const shell::AppHandle& app, const url::Url& url,
                               std::string_view app_host) {
  if (!goes_to_default_handler(url, app_host)) return;
  if (const auto* opener = app.plugin<shell::OpenerPlugin>()) (void)opener->open_url(url.href());
}

}  // namespace kelvorin

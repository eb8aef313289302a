/*
 * Assembles the settings of window "main" and builds it from them. The settings hold the start
 * page, the initialisation script that describes the host to the page, and the handlers that route
 * each navigation, new-window, permission, web-process, download, input and load-failure event to
 * the main-window policy and handler functions. Each handler is bound to the app handle and to the
 * expected host, which is worked out once here.
 */
#include "lib/main_window/main_window.h"

#include "lib/connectivity/client_app_url.h"
#include "lib/main_window/compositing.h"
#include "lib/main_window/load_failure_recovery.h"
#include "lib/main_window/navigation_handlers.h"
#include "lib/main_window/navigation_policy.h"
#include "lib/main_window/refused_downloads.h"
#include "lib/main_window/user_gestures.h"
#include "lib/main_window/web_process_recovery.h"
#include "window_shell/color.h"
#include "window_shell/fatal_error.h"

namespace kelvorin {

// Values go between double quotes as they are, so they must hold no quote, backslash or line
// break; with os "linux" the page's root element gets data-native-desktop="linux".
std::string initialization_script(std::string_view os, std::string_view distribution,
                                  std::string_view version) {
  std::string script = "window.__KELVORIN_NATIVE__ = { platform: \"";
  script += NATIVE_PLATFORM;
  script += "\", os: \"";
  script += os;
  script += "\", distribution: \"";
  script += distribution;
  script += "\", version: \"";
  script += version;
  script += "\" };\nif (document.documentElement) {\n";
  script += "  document.documentElement.dataset.nativeDesktop = \"";
  script += os;
  script += "\";\n}";
  return script;
}

shell::WindowSettings main_window_settings(const shell::AppHandle& app, bool gpu_renders) {
  // Parsed before anything else: a colour that fails ends start-up through FatalError before any
  // settings exist, and the parsed value becomes the background further down.
  const auto surface = shell::parse_color(SURFACE_PAGE_HEX);
  if (!surface) throw shell::FatalError("SURFACE_PAGE_HEX must be a valid color");
  // Worked out once; each closure below captures its own copy of this string and of `app`, so they
  // stay usable after this function returns.
  const std::string expected_host = app_host(client_app_url());

  shell::WindowSettings settings;
  settings.label = MAIN_WINDOW_LABEL;
  settings.start_page = START_PAGE;
  // The splash page moves on to the web application once per process; an entry of it left
  // behind the application would be a dead end, the spinner for good, for going back.
  settings.leave_start_page_by_replacing = true;
  settings.initialization_scripts = {
      initialization_script(NATIVE_OS, NATIVE_DISTRIBUTION, NATIVE_VERSION)};
  settings.file_drop_enabled = false;
  settings.navigation_filter = [expected_host](const url::Url& url) {
    return is_navigation_allowed_in_webview(url, expected_host);
  };
  // The engine's click claim passes through unchanged; handle_blocked_navigation believes it only
  // by spending a recorded press.
  settings.on_refused_navigation = [app, expected_host](const shell::RefusedNavigation& refused) {
    handle_blocked_navigation(app, refused.url, expected_host, refused.clicked);
  };
  settings.on_new_window = [app, expected_host](const url::Url& url,
                                                const shell::NewWindowFeatures& features) {
    return redirect_new_window(app, url, features, expected_host);
  };
  // The web application may use the camera and the microphone; nothing else may.
  settings.on_permission = [expected_host](const shell::PermissionRequest& request) {
    return is_user_media_allowed(request.page_url, expected_host);
  };
  settings.on_web_process_end = [app](shell::WebProcessEnd reason) {
    handle_main_web_process_end(app, reason);
  };
  settings.on_refused_download = [app](const shell::RefusedDownload& download) {
    log_refused_download(app, download);
  };
  // Every press is recorded so later clicked hand-overs can be vouched for; without UserGestures
  // registered the press is simply not recorded.
  settings.on_user_input = [app] {
    if (const auto gestures = app.try_state<UserGestures>()) gestures->note_press();
  };
  settings.on_load_failed = [app, expected_host](const shell::LoadFailure& failure) {
    handle_main_load_failure(app, failure, expected_host);
  };
  settings.title = WINDOW_TITLE;
  // Logical sizes: the window opens at 1280 by 800 and may shrink no further than 800 by 600.
  settings.inner_size = {1280, 800};
  settings.min_inner_size = shell::LogicalSize{800, 600};
  settings.centered = true;
  settings.background_color = *surface;
  settings.title_bar_style = shell::TitleBarStyle::Overlay;
  settings.hidden_title = true;
  settings.traffic_light_position = shell::LogicalPosition{14, 20};
  settings.focused = true;
  // The only use of gpu_renders: without a GPU the web views draw with acceleration Never.
  settings.hardware_acceleration = web_view_acceleration(gpu_renders);
  return settings;
}

std::expected<shell::Window, shell::Error> build_main_window(const shell::AppHandle& app,
                                                             bool gpu_renders) {
  // The settings are made before the window shell is asked, so a FatalError from them leaves as an
  // exception, not as the returned error.
  return shell::build_window(app, main_window_settings(app, gpu_renders));
}

}  // namespace kelvorin

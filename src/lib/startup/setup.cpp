/*
 * Prepares the running application in one pass. It registers the shared states, probes the base
 * URL, builds window "main", starts the splash fallback, installs the menu and the deep-link
 * listeners, and finally hands launch links to sign-in handling. The first failure returns at once
 * and skips every later step.
 */
#include "lib/startup/setup.h"

#include "lib/connectivity/client_app_url.h"
#include "lib/connectivity/network_return.h"
#include "lib/connectivity/probe_worker.h"
#include "lib/main_window/main_window.h"
#include "lib/main_window/unclicked_hand_overs.h"
#include "lib/main_window/user_gestures.h"
#include "lib/main_window/web_process_recovery.h"
#include "lib/shared_states.h"
#include "lib/sign_in/incoming_links.h"
#include "lib/unicode_text.h"
#include "window_shell/plugins/deep_link/deep_link_plugin.h"

namespace kelvorin {

shell::Menu application_menu() {
  using enum shell::PredefinedItem;
  const shell::MenuItem about{About, std::string(WINDOW_TITLE)};
  return {{
      {std::string(WINDOW_TITLE),
       {about, Separator, Services, Separator, Hide, HideOthers, ShowAll, Separator, Quit}},
      {"Edit", {Undo, Redo, Separator, Cut, Copy, Paste, SelectAll}},
      {"View", {Fullscreen}},
      {"Window", {Minimize, Maximize}},
  }};
}

std::expected<void, shell::Error> install_native_menu(const shell::AppHandle& app) {
  return app.set_app_menu(application_menu());
}

std::expected<void, shell::Error> setup_shell(const shell::AppHandle& app,
                                              const SetupOptions& options) {
  // The base URL is read once and passed to the state, the probe, the listeners and the link
  // handling, so all of them use the same text.
  const std::string base = client_app_url();
  app.manage<PendingAuthNavigation>();
  app.manage<RemoteNavigationStarted>();
  app.manage<ClientAppUrl>(base);
  app.manage<LastDeepLink>();
  app.manage<WebProcessEnds>();
  app.manage<UnclickedHandOvers>();
  app.manage<UserGestures>();
  app.manage<NetworkReturnRetry>();
  // Before the window exists, so that its first page load finds the worker.
  app.manage<ProbeWorker>();
  // The answer is wanted once the splash page has loaded; until then the lookup and the
  // connect overlap the window's and the web process's start.
  if (options.probe_ahead) probe_ahead(app, base);

  // A failed build returns before the fallback, menu or listeners exist, and no launch link is
  // handled.
  if (auto window = build_main_window(app, options.gpu_renders); !window)
    return std::unexpected(window.error());
  if (options.splash_fallback_delay) {
    schedule_splash_stuck_fallback(app, *options.splash_fallback_delay);
  }
  if (auto menu = install_native_menu(app); !menu) return menu;
  install_deep_link_listeners(app, base);

  // Links the shell already holds go first, then the process arguments, each with the same base.
  if (const auto links = shell::current_deep_links(app)) handle_incoming_urls(app, base, *links);
  handle_incoming_urls(app, base, options.process_args);
  return {};
}

std::vector<std::string> arguments_as_text(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // A negative argc reserves nothing rather than casting to a huge size. The loop then adds no
  // elements, so the result is empty.
  args.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
  for (int i = 0; i < argc; ++i) args.push_back(to_valid_utf8(argv[i]));
  return args;
}

}  // namespace kelvorin

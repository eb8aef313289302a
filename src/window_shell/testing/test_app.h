#pragma once

// An application on the in-memory runtime, for unit tests: no display, no threads of its
// own. The thread that makes the TestApp is its UI thread; work posted from other threads
// waits in a queue until the test runs it (run_until_idle, run_until). Window operations
// are recorded in order, e.g. {"focus", "main"}, {"navigate", "main", "https://a/"},
// {"eval", "main", "script"}; a test can make any of them fail. Nothing happens on its
// own: a navigation is only recorded (no handler is asked, no page loads) until the test
// fires the events it wants (navigation_requested, page_load, ...).
//
//   TestApp app(make_builder());          // plug-ins start here
//   app.start(on_run_event);              // setup step, then Ready
//   app.page_load("main", "kelvorin-shell://localhost/splash.html", PageLoadKind::Finished);
//   EXPECT_EQ(app.operations(), (TestApp::Operations{{"focus", "main"}, ...}));

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window_shell/app.h"
#include "window_shell/app_definition.h"
#include "window_shell/builder.h"
#include "window_shell/menu.h"
#include "window_shell/run_event.h"
#include "window_shell/web_view.h"
#include "window_shell/window.h"

namespace kelvorin::shell::testing {

class TestRuntime;

// A small definition: product "Kelvorin", version "1.1.3", identifier
// "dev.kelvorin.test", no pages unless `pages` is given.
AppDefinition test_definition(std::shared_ptr<const PageProvider> pages = nullptr);

// How a navigation of a page comes about and how it ends.
struct PageNavigation {
  bool main_frame = true;  // the window's own document, not a frame's
  bool clicked = false;    // the user clicked (a link, a form); else a script or a redirect
  bool answered = true;    // a response comes; else the load fails first (no server, ...)
};

class TestApp {
 public:
  using Operation = std::vector<std::string>;
  using Operations = std::vector<Operation>;
  using CommandAnswer = std::expected<nlohmann::json, std::string>;

  // Builds the application; plug-ins start in order. Throws FatalError when the build
  // fails (use try_build to look at the error).
  explicit TestApp(Builder builder = Builder(), AppDefinition definition = test_definition());
  static std::expected<TestApp, Error> try_build(Builder builder,
                                                 AppDefinition definition = test_definition());
  TestApp(TestApp&&) noexcept;
  TestApp& operator=(TestApp&&) noexcept;
  // Frees the application's data (windows, states, listeners) even while handles remain.
  ~TestApp();

  AppHandle handle() const;

  // The loop becomes ready: the setup step runs (a failure throws FatalError with
  // "Failed to setup app: <text>"), then Ready reaches the plug-ins and `handler`.
  void start(RunEventHandler handler = {});
  // Delivers a run event to the plug-ins, then the handler.
  void send(const RunEvent& event);

  // Runs queued UI tasks until the queue is empty; returns how many ran.
  std::size_t run_until_idle();
  // Runs queued UI tasks until `done` holds; false when `deadline` passed first.
  bool run_until(const std::function<bool()>& done,
                 std::chrono::milliseconds deadline = std::chrono::seconds(20));

  // Every window operation since the start (or the last clear), in order.
  Operations operations() const;
  void clear_operations();
  // Makes operation `op` ("focus", "navigate", "eval", "minimize", ...) on window `label`
  // answer `error` from now on (still recorded); succeed() undoes it.
  void fail(std::string_view op, std::string_view label, Error error);
  void succeed(std::string_view op, std::string_view label);

  // The settings a window was built with, or null when no such window is open.
  const WindowSettings* window_settings(std::string_view label) const;
  // The URL that the window shows: its start page, then each navigation taken.
  std::optional<std::string> window_url(std::string_view label) const;
  // The user closes the window: CloseRequested, then it is gone (Destroyed).
  void close_window(std::string_view label);

  // The web view `label` reports a page load (the URL must parse).
  void page_load(std::string_view label, std::string_view url, PageLoadKind kind);
  // A page of `label` navigates to `url`: the window's filter and refused-navigation
  // handler are asked as the GTK runtime asks them, at the start, then at the response or
  // at the failure. True when the frame loads `url`.
  bool navigation_requested(std::string_view label, std::string_view url,
                            const PageNavigation& how = {});
  // The user presses a button or a key on the web view of `label`: its input handler.
  void user_input(std::string_view label);
  // The main frame's load of `url` in `label` ends without a page, as the GTK runtime
  // reports it (decide_load_failure): true when the engine's error page is kept away.
  bool load_failed(std::string_view label, std::string_view url, LoadFailureCause cause,
                   std::string_view reason = "Could not connect: Connection refused");
  // A page of `label` requests a new window: asks its new-window handler. A clicked
  // request (here and in navigation_requested) comes after the user's press, which the
  // window hears first.
  NewWindowAnswer new_window_requested(std::string_view label, std::string_view url,
                                       const NewWindowFeatures& features = {});
  // The web content process of `label` ends: the WebViewEvent ProcessTerminated run event,
  // then the window's web-process-end handler, as the GTK runtime reports it.
  void web_process_ended(std::string_view label, WebProcessEnd reason);
  // A page of `label` offered a download, which the GTK runtime refuses: its
  // refused-download handler is told.
  void download_refused(std::string_view label, const RefusedDownload& download);
  // A page-command call from a built-in page of the web view `label`, through the script
  // bridge as a page makes it: the definition's access table must admit it. Runs UI tasks
  // until the call is answered (from any thread) and returns the answer; nothing when 20 s
  // pass first.
  std::optional<CommandAnswer> call_command(std::string_view label, std::string name,
                                            nlohmann::json args = nullptr);

  // The desktop asks the application to show itself (its Activate call) with this
  // activation token, as the GTK runtime hands the call on.
  void activate(std::string activation_token);

  // A page of `label` asks for a permission: the answer of its permission handler, which
  // is asked for user-media requests only (see answer_permission).
  bool permission_requested(std::string_view label, const PermissionRequest& request);

  // The application menu installed last (AppHandle::set_app_menu), as it was given: the
  // macOS-only items are kept. Nothing before the first installation.
  std::optional<Menu> app_menu() const;
  // Makes set_app_menu answer `error` and install nothing from now on; accept_app_menu()
  // undoes it.
  void refuse_app_menu(Error error);
  void accept_app_menu();

  // What AppHandle::app_log_dir answers; by default a folder that does not exist yet
  // under the system's temporary directory, unique to this TestApp.
  void set_log_dir(std::expected<std::filesystem::path, Error> dir);
  // What lookup_proxies (proxy_lookup.h) answers, from any thread; "direct://" by default
  // and after an empty function.
  void set_proxy_lookup(
      std::function<std::expected<std::vector<std::string>, Error>(const std::string& url)> lookup);
  // The status of the last exit request, if any.
  std::optional<int> exit_status() const;

 private:
  TestApp(std::shared_ptr<detail::AppCore> core, TestRuntime* runtime);
  std::shared_ptr<detail::AppCore> m_core;
  TestRuntime* m_runtime = nullptr;
};

}  // namespace kelvorin::shell::testing

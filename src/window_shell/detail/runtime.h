#pragma once

// What a runtime (GTK, in-memory) provides to the runtime-independent part of the shell,
// and what it may call of that part in turn. Not for the program's own code.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "window_shell/app_definition.h"
#include "window_shell/app_handle.h"
#include "window_shell/bridge/page_bridge.h"
#include "window_shell/error.h"
#include "window_shell/menu.h"
#include "window_shell/run_event.h"
#include "window_shell/system/private_files.h"
#include "window_shell/web_view.h"
#include "window_shell/window_settings.h"

namespace kelvorin::shell::detail {

// One window with its web view. Every method runs on the UI thread only, and answers an
// error once the window has closed.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  // The operations of Window (window.h), which carries calls here.
  virtual std::expected<void, Error> focus() = 0;
  virtual std::expected<void, Error> navigate(const url::Url& url) = 0;
  virtual std::expected<void, Error> reload() = 0;
  virtual std::expected<void, Error> eval(const std::string& script) = 0;
  virtual std::expected<url::Url, Error> url() = 0;

  // The window module's commands, which the script bridge runs here directly.
  virtual std::expected<void, Error> minimize() = 0;
  virtual std::expected<void, Error> toggle_maximize() = 0;
  virtual std::expected<bool, Error> is_maximized() = 0;
  // Closes the window and its web view (CloseRequested is skipped; Destroyed follows).
  virtual std::expected<void, Error> close() = 0;
  // Starts a move of the window by the pointer, from the last button press on the web
  // view; an error when there was none.
  virtual std::expected<void, Error> start_dragging() = 0;
};

// Everything a runtime may call of the program, given to it when it is made and alive as
// long as it is. The GTK runtime's module reaches the program through this alone (it is
// linked with no undefined symbol), so a call that is not here does not build; the pure
// helpers it shares with the program (URL parser, menu items, built-in files, the bridge's
// call codec, fatal exit) it links as a private copy. The application core implements it.
class RuntimeHost {
 public:
  // --- the application; UI thread unless said otherwise ---

  // The definition the application was built from. Any thread.
  virtual const AppDefinition& definition() const = 0;
  // The loop runs: the setup step, then Ready. A failed setup step throws FatalError.
  virtual void loop_ready() = 0;
  // Offers a run event to the plug-ins in order, then to the run-event handler.
  virtual void deliver(const RunEvent& event) = 0;
  // ExitRequested, then the runtime's quit with `status` (0 when none).
  virtual void request_exit(std::optional<int> status) = 0;
  // Runs the page-load hook for the web view `label`.
  virtual void page_load(const std::string& label, const PageLoadEvent& event) = 0;
  // Adds a window that the runtime made on its own (for a page's new-window request);
  // false when the label is taken.
  virtual bool register_window(const std::string& label,
                               std::shared_ptr<WindowBackend> backend) = 0;
  // The window `label` is gone: Destroyed is delivered; the last one requests an exit.
  virtual void window_destroyed(const std::string& label) = 0;
  // The plug-ins' scripts for every page, before the window's own.
  virtual std::vector<std::string> plugin_page_scripts() const = 0;
  // The desktop opens `urls`: an Opened run event, posted, with `activation_token` held
  // until it has been handled.
  virtual void open_urls(std::vector<url::Url> urls, std::string activation_token) = 0;
  // The desktop asks the application to show itself: focuses the window named for it,
  // with `activation_token` held.
  virtual void activate(std::string activation_token) = 0;
  // The activation token that a window focus passes to the window system now, which is
  // pending no more; nothing when none is.
  virtual std::optional<std::string> take_activation_token() = 0;

  // --- the script bridge; UI thread ---

  // The script bridge, as a web view's transport meets it (page_bridge.h). It lives as
  // long as the host.
  virtual bridge::PageBridge& page_bridge() = 0;

  // --- the process; any thread ---

  // make_own_directory (private_files.h).
  virtual std::expected<void, PrivateDirError> make_own_directory(
      const std::filesystem::path& directory) = 0;
  // restore_user_umask (private_files.h): async-signal-safe, for a child before exec.
  virtual void restore_user_umask() = 0;

 protected:
  ~RuntimeHost() = default;
};

// The parts of a window that the runtime needs beyond its settings.
struct WindowRequest {
  WindowSettings settings;
  url::Url start_url;
  // Scripts of the plug-ins, put before the window's own initialisation scripts.
  std::vector<std::string> page_scripts;
};

// Every member is pure: a runtime that forwards to another (the program's loader) must
// forward each call, and one that misses a member does not build.
class Runtime {
 public:
  virtual ~Runtime() = default;

  // Connects to the platform: the display, the web engine. Called once, on the main
  // thread, after the plug-ins have started and before the first window and the loop, so
  // that a launch which a plug-in ends while the application is built (a later launch
  // handed to the running instance) never opens a display. Until then only is_ui_thread
  // and post may be called. An error fails the build.
  virtual std::expected<void, Error> open_platform(const AppDefinition& definition) = 0;

  // Whether the caller runs on the UI thread. Any thread.
  virtual bool is_ui_thread() const = 0;
  // Queues `task` to run on the UI thread, never inline. Any thread. A task that never
  // runs (the loop has gone) is destroyed without running.
  virtual void post(std::function<void()> task) = 0;

  // Makes a window for `request` and shows it. UI thread; the label is free.
  virtual std::expected<std::shared_ptr<WindowBackend>, Error> create_window(
      const WindowRequest& request) = 0;

  // Installs `menu` as the application's menu, replacing the one before. UI thread.
  virtual std::expected<void, Error> set_app_menu(const Menu& menu) = 0;

  // Runs the loop on the main thread: calls the host's loop_ready() once the loop runs,
  // then runs until quit() and returns its status. Exceptions out of tasks and callbacks
  // end the process (FatalError rules) unless the runtime hands them to its caller.
  virtual int run_loop() = 0;
  // Asks the loop to end with `status`. UI thread.
  virtual void quit(int status) = 0;

  // Hands `url` to the desktop's default handler for its scheme. Any thread. A runtime
  // that cannot answers an error.
  virtual std::expected<void, Error> open_with_default_handler(const std::string& url) = 0;

  // The ways to reach `url` under the system's proxy settings (see lookup_proxies in
  // proxy_lookup.h). Any thread; blocking. A runtime without proxy settings goes direct.
  virtual std::expected<std::vector<std::string>, Error> lookup_proxies(const std::string& url) = 0;
};

// The runtime linked into the program: in the program, one that loads the GTK runtime's
// module in open_platform; the GTK runtime itself where it is linked in; the in-memory
// runtime in unit tests. Not yet connected to its platform (see open_platform). Called
// once per application, on the main thread; `host` outlives the runtime.
std::expected<std::unique_ptr<Runtime>, Error> make_runtime(const AppDefinition& definition,
                                                            RuntimeHost& host);

}  // namespace kelvorin::shell::detail

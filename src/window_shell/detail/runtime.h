#pragma once

// What a runtime (GTK, in-memory) provides to the runtime-independent part of the shell.
// Not for the program's own code.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "window_shell/app_definition.h"
#include "window_shell/app_handle.h"
#include "window_shell/error.h"
#include "window_shell/menu.h"
#include "window_shell/run_event.h"
#include "window_shell/window_settings.h"

namespace kelvorin::shell::detail {

class AppCore;

// One window with its web view. Every method runs on the UI thread only; Window carries
// calls there.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual std::expected<void, Error> focus() = 0;
  virtual std::expected<void, Error> navigate(const url::Url& url) = 0;
  virtual std::expected<void, Error> reload() = 0;
  virtual std::expected<void, Error> eval(const std::string& script) = 0;
  virtual std::expected<url::Url, Error> url() = 0;
  virtual std::expected<void, Error> minimize() = 0;
  virtual std::expected<void, Error> toggle_maximize() = 0;
  virtual std::expected<bool, Error> is_maximized() = 0;
  virtual std::expected<void, Error> close() = 0;
  virtual std::expected<void, Error> start_dragging() = 0;
  virtual std::expected<LogicalSize, Error> inner_size() = 0;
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
  // handed to the running instance) never opens a display. Until then only is_ui_thread,
  // post and app_log_dir may be called. An error fails the build.
  virtual std::expected<void, Error> open_platform(const AppDefinition& definition) = 0;

  // Whether the caller runs on the UI thread. Any thread.
  virtual bool is_ui_thread() const = 0;
  // Queues `task` to run on the UI thread, never inline. Any thread. A task that never
  // runs (the loop has gone) is destroyed without running.
  virtual void post(std::function<void()> task) = 0;

  // Makes a window for `request` and shows it. UI thread; the label is free.
  virtual std::expected<std::shared_ptr<WindowBackend>, Error> create_window(
      AppCore& core, const WindowRequest& request) = 0;

  // Installs `menu` as the application's menu, replacing the one before. UI thread.
  virtual std::expected<void, Error> set_app_menu(AppCore& core, const Menu& menu) = 0;

  // Runs the loop on the main thread: calls core.loop_ready() once the loop runs, then
  // runs until quit() and returns its status. Exceptions out of tasks and callbacks end
  // the process (FatalError rules) unless the runtime hands them to its caller.
  virtual int run_loop(AppCore& core) = 0;
  // Asks the loop to end with `status`. UI thread.
  virtual void quit(int status) = 0;

  // Hands `url` to the desktop's default handler for its scheme. Any thread. A runtime
  // that cannot answers an error.
  virtual std::expected<void, Error> open_with_default_handler(const std::string& url) = 0;

  // The ways to reach `url` under the system's proxy settings (see lookup_proxies in
  // proxy_lookup.h). Any thread; blocking. A runtime without proxy settings goes direct.
  virtual std::expected<std::vector<std::string>, Error> lookup_proxies(const std::string& url) = 0;

  // The application log directory for `identifier`. Any thread.
  virtual std::expected<std::filesystem::path, Error> app_log_dir(
      std::string_view identifier) const = 0;
};

// The runtime linked into the program: in the program, one that loads the GTK runtime's
// module in open_platform; the GTK runtime itself where it is linked in; the in-memory
// runtime in unit tests. Not yet connected to its platform (see open_platform). Called
// once per application, on the main thread.
std::expected<std::unique_ptr<Runtime>, Error> make_runtime(const AppDefinition& definition);

}  // namespace kelvorin::shell::detail

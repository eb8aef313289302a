#pragma once

// The runtime-independent heart of an application: definition, plug-ins, hooks, window
// registry and the run-event sequence, with the state registry, the event bus and the
// script bridge beside them. Shared by AppHandle copies; the runtimes drive it. Not for
// the program's own code.

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "window_shell/app.h"
#include "window_shell/bridge/script_bridge.h"
#include "window_shell/builder.h"
#include "window_shell/detail/event_bus.h"
#include "window_shell/detail/pending_activation.h"
#include "window_shell/detail/runtime.h"
#include "window_shell/detail/state_registry.h"
#include "window_shell/window.h"

namespace kelvorin::shell::detail {

// The runtime's host: the members of RuntimeHost are the runtime's way in, and their
// contracts are there.
class AppCore final : public RuntimeHost, public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(AppDefinition definition, Builder::Parts parts);
  ~AppCore();

  // Builds an application on the linked runtime (make_runtime): starts its plug-ins in
  // order, then connects the runtime to its platform. Main thread.
  static std::expected<std::shared_ptr<AppCore>, Error> create(AppDefinition definition,
                                                               Builder::Parts parts);

  AppHandle handle() { return AppHandle(shared_from_this()); }
  const AppDefinition& definition() const override { return m_definition; }
  Runtime& runtime() { return *m_runtime; }
  bridge::ScriptBridge& bridge() { return *m_bridge; }
  bridge::PageBridge& page_bridge() override { return *m_bridge; }
  StateRegistry& states() { return m_states; }
  EventBus& events() { return m_events; }

  // --- called by the runtimes, on the UI thread ---

  // A failed setup step throws FatalError "Failed to setup app: <text>".
  void loop_ready() override;
  void deliver(const RunEvent& event) override;
  void request_exit(std::optional<int> status) override;
  // After the loop returned: Exit with `status`.
  void loop_ended(int status);
  void set_run_event_handler(RunEventHandler handler) { m_handler = std::move(handler); }
  void page_load(const std::string& label, const PageLoadEvent& event) override;
  // An admitted page-command call that is none of the shell's own modules' (the script
  // bridge runs those): a plug-in's, else the dispatcher's; rejected as not found when
  // nobody takes it.
  void dispatch_command(CommandCall call);
  // It leaves the registry before Destroyed is delivered.
  void window_destroyed(const std::string& label) override;
  // The window is the one named by Builder::focus_on_activate, when it is open.
  void activate(std::string activation_token) override;
  void open_urls(std::vector<url::Url> urls, std::string activation_token) override;
  std::optional<std::string> take_activation_token() override { return m_activation.take(); }
  std::vector<std::string> plugin_page_scripts() const override;

  std::expected<void, PrivateDirError> make_own_directory(
      const std::filesystem::path& directory) override;
  void restore_user_umask() override;

  // --- any thread ---

  // AppHandle::run_on_ui_and_wait: the one hop to the UI thread that waits.
  bool run_on_ui_and_wait(const std::function<void()>& step);
  // Runs `fn` on the UI thread and hands its result back: inline on the UI thread,
  // otherwise posted and waited for. An error when the loop has gone.
  template <class R>
  R call_on_ui(const std::function<R()>& fn) {
    std::optional<R> result;
    if (!run_on_ui_and_wait([&] { result.emplace(fn()); })) {
      return R(std::unexpect, Error("the event loop has ended"));
    }
    return std::move(*result);
  }

  std::expected<Window, Error> build_window(WindowSettings settings);
  // Adds a window that the runtime made on its own (for a page's new-window request);
  // false when the label is taken. UI thread.
  bool register_window(const std::string& label,
                       std::shared_ptr<WindowBackend> backend) override;
  std::optional<Window> window(std::string_view label) const;

  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return m_plugins; }

  // The application log directory (AppHandle::app_log_dir). The shell answers it itself,
  // from the system (log_dir.h), unless a test named another source. Any thread.
  using LogDirSource =
      std::function<std::expected<std::filesystem::path, Error>(std::string_view identifier)>;
  std::expected<std::filesystem::path, Error> app_log_dir() const;
  // For the in-memory runtime's tests; before the application is shared with other threads.
  void set_log_dir_source(LogDirSource source) { m_log_dir_source = std::move(source); }

  // The activation token that the next window focus passes to the window system.
  PendingActivation& activation() { return m_activation; }

  // Drops windows, states, listeners and hooks, which may hold handles to this core, so
  // that the core can be freed. For tests; the program never calls it.
  void shut_down();

 private:
  std::expected<void, Error> start_plugins();

  AppDefinition m_definition;
  std::vector<std::unique_ptr<Plugin>> m_plugins;
  CommandDispatcher m_dispatcher;
  SetupStep m_setup;
  PageLoadHook m_page_load;
  std::optional<std::string> m_activate_window;
  RunEventHandler m_handler;
  std::unique_ptr<Runtime> m_runtime;
  bool m_setup_done = false;

  StateRegistry m_states;
  EventBus m_events;

  mutable std::mutex m_window_mutex;
  std::map<std::string, std::shared_ptr<WindowBackend>, std::less<>> m_windows;

  PendingActivation m_activation;
  LogDirSource m_log_dir_source;
  // Last: it sets itself as the page sink and must go before the members it uses.
  std::unique_ptr<bridge::ScriptBridge> m_bridge;
};

}  // namespace kelvorin::shell::detail

#pragma once

// The handle through which everything reaches the running application: registered state,
// windows, the event bus, paths, plug-ins and the UI thread. Cheap to copy (one shared
// pointer) and valid on every thread; a copy keeps the application's data alive.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "window_shell/app_definition.h"
#include "window_shell/error.h"
#include "window_shell/menu.h"
#include "window_shell/run_event.h"

namespace kelvorin::shell {

class AppHandle;
class Plugin;
class Window;

namespace detail {
class AppCore;
// The application behind `app` (its type is in detail/app_core.h): for the shell's own
// implementation and its white-box tests, never for plug-ins or the program.
AppCore& core_of(const AppHandle& app);
}  // namespace detail

using ListenerId = std::uint64_t;
using EventListener = std::function<void(const std::string& payload)>;

class AppHandle {
 public:
  // Registers `T` constructed from `args` as the one value of its type. Returns true when
  // it was registered; false when a value of type T already was: that value stays and the
  // new one is destroyed. Any thread. Values live as long as the application.
  template <class T, class... Args>
  bool manage(Args&&... args) const {
    return manage_erased(std::type_index(typeid(T)),
                         std::make_shared<T>(std::forward<Args>(args)...));
  }

  // The registered value of type T, or null before it was registered. Any thread.
  template <class T>
  std::shared_ptr<T> try_state() const {
    return std::static_pointer_cast<T>(state_erased(std::type_index(typeid(T))));
  }

  // The window with this label, or nothing. Any thread.
  std::optional<Window> get_window(std::string_view label) const;

  // Native listeners on the event bus. `listener` runs on the thread that emits, once per
  // emit, with the JSON payload text. Listeners may call listen, unlisten and emit. Any
  // thread.
  ListenerId listen(std::string event, EventListener listener) const;
  void unlisten(ListenerId id) const;
  // Calls every native listener of `event` at once on this thread, in the order they were
  // added, then hands the event to page listeners (the script bridge's part). Any thread.
  void emit(std::string_view event, const std::string& payload_json) const;

  // $XDG_STATE_HOME/<identifier>, or ~/.local/state/<identifier>; an error when no home
  // directory is known. Not created. Read afresh on every call. Any thread.
  std::expected<std::filesystem::path, Error> app_log_dir() const;

  // The plug-in registered under `name`, or null. Any thread; plug-ins live as long as
  // the application.
  Plugin* plugin(std::string_view name) const;
  // The first registered plug-in of type P, or null. Any thread.
  template <class P>
  P* plugin() const {
    P* found = nullptr;
    for_each_plugin([&](Plugin& p) {
      if (found == nullptr) found = dynamic_cast<P*>(&p);
    });
    return found;
  }

  // Asks the event loop to end; the process then ends with `status`. Any thread.
  void exit(int status) const;

  // Installs `menu` as the menu of the whole application, in place of the one installed
  // before. Any thread: carried to the UI thread, and the caller waits. An error when the
  // platform refuses the menu (nothing is installed then) or the loop has gone.
  std::expected<void, Error> set_app_menu(Menu menu) const;

  // Runs `task` on the UI thread later (never inline, even on the UI thread). Any thread.
  // An exception out of `task` is an unrecoverable error of the UI thread.
  void dispatch_to_ui(std::function<void()> task) const;
  // Runs `step` on the UI thread and waits until it has run: at once on the UI thread, else
  // posted. False when the loop has gone and `step` never ran. Any thread, except one that
  // the UI thread itself waits for (that would deadlock).
  bool run_on_ui_and_wait(const std::function<void()>& step) const;
  // Whether the caller runs on the UI thread. Any thread.
  bool is_ui_thread() const;
  // Delivers `event` later on the UI thread: to the plug-ins in order, then to the run-event
  // handler. For platform plug-ins that learn of opened URLs or a reopen. Any thread.
  void post_run_event(RunEvent event) const;

  // The definition's configuration and package information; read-only. Any thread.
  const AppConfig& config() const;
  const PackageInfo& package_info() const;
  // The definition's access authority, which admits every page command (nullptr for a
  // definition without one); read-only. Any thread.
  const AccessAuthority* access_authority() const;

  // Hands `url` to the desktop's default handler for its scheme, naming no application.
  // Any thread. An error when no handler takes it or the runtime has no desktop.
  std::expected<void, Error> open_with_default_handler(const std::string& url) const;

  // Runs `handle` on this thread while `token`, the desktop's activation token of the
  // request being handled (see activation_token.h), is pending: the first window focus in
  // that time passes it to the desktop, which then raises the window. The token is
  // dropped when `handle` returns or throws, unless a focus took it. A text that is no
  // activation token is ignored. Any thread.
  void with_activation_token(std::string token, const std::function<void()>& handle) const;

 private:
  friend class detail::AppCore;
  friend class WeakAppHandle;
  friend detail::AppCore& detail::core_of(const AppHandle& app);

  explicit AppHandle(std::shared_ptr<detail::AppCore> core) : m_core(std::move(core)) {}

  bool manage_erased(std::type_index type, std::shared_ptr<void> value) const;
  std::shared_ptr<void> state_erased(std::type_index type) const;
  void for_each_plugin(const std::function<void(Plugin&)>& visit) const;

  std::shared_ptr<detail::AppCore> m_core;
};

// A handle that does not keep the application alive: for what the application itself owns
// and keeps beyond a call, such as a plug-in's worker, which a strong handle would keep
// alive for ever together with the application. Cheap to copy; any thread.
class WeakAppHandle {
 public:
  explicit WeakAppHandle(const AppHandle& app) : m_core(app.m_core) {}

  // The application, or nothing once it is gone. Any thread.
  std::optional<AppHandle> lock() const {
    if (auto core = m_core.lock()) return AppHandle(std::move(core));
    return std::nullopt;
  }

 private:
  std::weak_ptr<detail::AppCore> m_core;
};

}  // namespace kelvorin::shell

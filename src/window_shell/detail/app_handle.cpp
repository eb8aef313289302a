/*
 * Implements AppHandle by forwarding each call to the shared AppCore it holds. Work that must run
 * on the UI thread is posted or waited for through the runtime.
 */
#include "window_shell/app_handle.h"

#include "window_shell/detail/app_core.h"
#include "window_shell/plugin.h"
#include "window_shell/window.h"

namespace kelvorin::shell {

// Dereferences without a check, so the handle must hold a core.
detail::AppCore& detail::core_of(const AppHandle& app) { return *app.m_core; }

bool AppHandle::manage_erased(std::type_index type, std::shared_ptr<void> value) const {
  // The type index keys the registry, and the registry's own result is returned as is.
  return m_core->states().manage(type, std::move(value));
}

std::shared_ptr<void> AppHandle::state_erased(std::type_index type) const {
  return m_core->states().find(type);
}

std::optional<Window> AppHandle::get_window(std::string_view label) const {
  return m_core->window(label);
}

ListenerId AppHandle::listen(std::string event, EventListener listener) const {
  return m_core->events().listen(std::move(event), std::move(listener));
}

void AppHandle::unlisten(ListenerId id) const { m_core->events().unlisten(id); }

void AppHandle::emit(std::string_view event, const std::string& payload_json) const {
  m_core->events().emit(event, payload_json);
}

std::expected<std::filesystem::path, Error> AppHandle::app_log_dir() const {
  return m_core->app_log_dir();
}

Plugin* AppHandle::plugin(std::string_view name) const {
  for (const auto& plugin : m_core->plugins()) {
    // Returns the first plug-in with that name. Names are unique because start_plugins refuses
    // duplicates.
    if (plugin->name() == name) return plugin.get();
  }
  return nullptr;
}

void AppHandle::for_each_plugin(const std::function<void(Plugin&)>& visit) const {
  for (const auto& plugin : m_core->plugins()) visit(*plugin);
}

void AppHandle::exit(int status) const {
  // The posted task holds its own copy of the core pointer, which keeps the core alive until the
  // exit request runs.
  m_core->runtime().post([core = m_core, status] { core->request_exit(status); });
}

std::expected<void, Error> AppHandle::set_app_menu(Menu menu) const {
  detail::AppCore& core = *m_core;
  return core.call_on_ui<std::expected<void, Error>>(
      [&core, &menu] { return core.runtime().set_app_menu(menu); });
}

void AppHandle::dispatch_to_ui(std::function<void()> task) const {
  m_core->runtime().post(std::move(task));
}

bool AppHandle::run_on_ui_and_wait(const std::function<void()>& step) const {
  return m_core->run_on_ui_and_wait(step);
}

void AppHandle::post_run_event(RunEvent event) const {
  // The event is moved into the task and delivered later on the UI thread, in posting order with
  // other tasks.
  m_core->runtime().post([core = m_core, event = std::move(event)] { core->deliver(event); });
}

bool AppHandle::is_ui_thread() const { return m_core->runtime().is_ui_thread(); }

const AppConfig& AppHandle::config() const { return m_core->definition().config; }

const PackageInfo& AppHandle::package_info() const { return m_core->definition().package; }

const AccessAuthority* AppHandle::access_authority() const {
  return m_core->definition().access.get();
}

std::expected<void, Error> AppHandle::open_with_default_handler(const std::string& url) const {
  return m_core->runtime().open_with_default_handler(url);
}

void AppHandle::with_activation_token(std::string token,
                                      const std::function<void()>& handle) const {
  // The token is held only while handle runs, and is released when held goes out of scope.
  const detail::HeldActivation held(m_core->activation(), std::move(token));
  handle();
}

}  // namespace kelvorin::shell

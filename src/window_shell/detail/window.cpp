/*
 * Implements Window by running each operation on its backend through the application core's
 * call_on_ui, which returns the backend's result to the caller. Operations without arguments go
 * through on_ui with a member pointer; navigate and eval use a lambda that captures their
 * argument.
 */
#include "window_shell/window.h"

#include "window_shell/detail/app_core.h"

namespace kelvorin::shell {

Window::Window(std::string label, AppHandle app, std::shared_ptr<detail::WindowBackend> backend)
    : m_label(std::move(label)), m_app(std::move(app)), m_backend(std::move(backend)) {}

namespace {

// Runs a backend method on the UI thread and hands its result back.
template <class R>
R on_ui(const AppHandle& app, detail::WindowBackend& backend,
        R (detail::WindowBackend::*method)()) {
  return detail::core_of(app).call_on_ui<R>([&backend, method] { return (backend.*method)(); });
}

}  // namespace

std::expected<void, Error> Window::set_focus() const {
  // Goes through the UI thread because every WindowBackend method runs there only.
  return on_ui(m_app, *m_backend, &detail::WindowBackend::focus);
}

std::expected<void, Error> Window::navigate(const url::Url& url) const {
  return detail::core_of(m_app).call_on_ui<std::expected<void, Error>>(
      [this, &url] { return m_backend->navigate(url); });
}

std::expected<void, Error> Window::reload() const {
  return on_ui(m_app, *m_backend, &detail::WindowBackend::reload);
}

std::expected<void, Error> Window::eval(std::string script) const {
  // The script is taken by value and lives in this frame while the lambda reads it by reference.
  return detail::core_of(m_app).call_on_ui<std::expected<void, Error>>(
      [this, &script] { return m_backend->eval(script); });
}

std::expected<url::Url, Error> Window::url() const {
  return on_ui(m_app, *m_backend, &detail::WindowBackend::url);
}

std::expected<Window, Error> build_window(const AppHandle& app, WindowSettings settings) {
  return detail::core_of(app).build_window(std::move(settings));
}

}  // namespace kelvorin::shell

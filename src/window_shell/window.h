#pragma once

// A window with its one web view (same label). A cheap handle: copies refer to the same
// window, and every operation may be called from any thread. Off the UI thread the call is
// carried to the UI thread and the caller waits for its result; on the UI thread it runs
// at once. Once the window has closed, operations answer an error.

#include <expected>
#include <memory>
#include <string>

#include "url/url.h"
#include "window_shell/app_handle.h"
#include "window_shell/error.h"
#include "window_shell/run_event.h"
#include "window_shell/window_settings.h"

namespace kelvorin::shell {

namespace detail {
class WindowBackend;
}

class Window {
 public:
  const std::string& label() const { return m_label; }
  const AppHandle& app() const { return m_app; }

  // Brings the window to the front and gives the focus to its web view.
  std::expected<void, Error> set_focus() const;
  // Asks the web view to load `url`. Success means the request was taken, not that the
  // page loaded; the navigation handler still decides.
  std::expected<void, Error> navigate(const url::Url& url) const;
  // Loads the page that the web view shows again, also after its web content process has
  // ended (a new one starts). Success means the request was taken.
  std::expected<void, Error> reload() const;
  // Runs `script` in the main frame's page. Success means it was handed to the page; the
  // script's own result and errors are not reported.
  std::expected<void, Error> eval(std::string script) const;
  // The URL the web view shows now.
  std::expected<url::Url, Error> url() const;

  // Resizes are reported as WindowEvent Resized run events. Pages minimise, maximise,
  // close and move their window through the script bridge's window module.

  // For the shell itself: the runtime's window, whose operations run on the UI thread only.
  Window(std::string label, AppHandle app, std::shared_ptr<detail::WindowBackend> backend);
  detail::WindowBackend& backend() const { return *m_backend; }

 private:
  std::string m_label;
  AppHandle m_app;
  std::shared_ptr<detail::WindowBackend> m_backend;
};

// Builds a window with its web view from `settings` and shows it. Any thread (carried to
// the UI thread). Errors: a label that is empty or already open, a start page that is no
// path, file drop switched on, or the platform refusing the window.
std::expected<Window, Error> build_window(const AppHandle& app, WindowSettings settings);

}  // namespace kelvorin::shell

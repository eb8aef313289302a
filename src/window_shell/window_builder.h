#pragma once

// A window builder in the fluent style: start from the application, a label and a start
// page, apply settings in any order, build. The same as filling WindowSettings and calling
// build_window.

#include <expected>
#include <string>

#include "window_shell/window.h"
#include "window_shell/window_settings.h"

namespace kelvorin::shell {

class WindowBuilder {
 public:
  WindowBuilder(AppHandle app, std::string label, std::string start_page);

  WindowBuilder& title(std::string title);
  WindowBuilder& inner_size(double width, double height);
  WindowBuilder& min_inner_size(double width, double height);
  WindowBuilder& center();
  WindowBuilder& focused(bool focused);
  WindowBuilder& background_color(Color color);
  WindowBuilder& initialization_script(std::string script);
  WindowBuilder& disable_file_drop();
  WindowBuilder& on_navigation(NavigationHandler handler);
  WindowBuilder& on_redirect(NavigationHandler handler);
  WindowBuilder& on_new_window(NewWindowHandler handler);
  WindowBuilder& on_permission(PermissionHandler handler);
  WindowBuilder& on_web_process_end(WebProcessEndHandler handler);
  WindowBuilder& title_bar_style(TitleBarStyle style);
  WindowBuilder& hidden_title(bool hidden);
  WindowBuilder& traffic_light_position(LogicalPosition position);

  const WindowSettings& settings() const { return m_settings; }

  // build_window with the settings gathered. Any thread.
  std::expected<Window, Error> build() const;

 private:
  AppHandle m_app;
  WindowSettings m_settings;
};

}  // namespace kelvorin::shell

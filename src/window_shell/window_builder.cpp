/*
 * Each setter writes one field of the WindowSettings the builder holds and returns the builder, so
 * calls chain. Nothing is checked until build hands those settings to build_window, which does the
 * validation. Calling build again passes the same label again, so while the first window is open
 * the second build meets a label already open.
 */
#include "window_shell/window_builder.h"

namespace kelvorin::shell {

WindowBuilder::WindowBuilder(AppHandle app, std::string label, std::string start_page)
    : m_app(std::move(app)) {
  m_settings.label = std::move(label);
  m_settings.start_page = std::move(start_page);
}

WindowBuilder& WindowBuilder::title(std::string title) {
  m_settings.title = std::move(title);
  return *this;
}

WindowBuilder& WindowBuilder::inner_size(double width, double height) {
  m_settings.inner_size = {width, height};
  return *this;
}

WindowBuilder& WindowBuilder::min_inner_size(double width, double height) {
  m_settings.min_inner_size = LogicalSize{width, height};
  return *this;
}

WindowBuilder& WindowBuilder::center() {
  m_settings.centered = true;
  return *this;
}

WindowBuilder& WindowBuilder::focused(bool focused) {
  m_settings.focused = focused;
  return *this;
}

WindowBuilder& WindowBuilder::background_color(Color color) {
  m_settings.background_color = color;
  return *this;
}

WindowBuilder& WindowBuilder::initialization_script(std::string script) {
  // Scripts accumulate: each call appends in call order and none is replaced.
  m_settings.initialization_scripts.push_back(std::move(script));
  return *this;
}

WindowBuilder& WindowBuilder::disable_file_drop() {
  // No setter here switches file drop back on.
  m_settings.file_drop_enabled = false;
  return *this;
}

WindowBuilder& WindowBuilder::on_navigation(NavigationHandler handler) {
  // A later call replaces the earlier handler; the same holds for every handler setter.
  m_settings.on_navigation = std::move(handler);
  return *this;
}

WindowBuilder& WindowBuilder::on_redirect(NavigationHandler handler) {
  m_settings.on_redirect = std::move(handler);
  return *this;
}

WindowBuilder& WindowBuilder::on_new_window(NewWindowHandler handler) {
  m_settings.on_new_window = std::move(handler);
  return *this;
}

WindowBuilder& WindowBuilder::on_permission(PermissionHandler handler) {
  m_settings.on_permission = std::move(handler);
  return *this;
}

WindowBuilder& WindowBuilder::on_web_process_end(WebProcessEndHandler handler) {
  m_settings.on_web_process_end = std::move(handler);
  return *this;
}

WindowBuilder& WindowBuilder::title_bar_style(TitleBarStyle style) {
  m_settings.title_bar_style = style;
  return *this;
}

WindowBuilder& WindowBuilder::hidden_title(bool hidden) {
  m_settings.hidden_title = hidden;
  return *this;
}

WindowBuilder& WindowBuilder::traffic_light_position(LogicalPosition position) {
  m_settings.traffic_light_position = position;
  return *this;
}

std::expected<Window, Error> WindowBuilder::build() const {
  // build is const, so the settings are copied into build_window and the builder stays unchanged
  // after build.
  return build_window(m_app, m_settings);
}

}  // namespace kelvorin::shell

/*
 * Gathers the application's optional parts through chained setters that each return the builder,
 * then passes them with the definition to the application core, whose handle becomes the App.
 */
#include "window_shell/builder.h"

#include "window_shell/detail/app_core.h"

namespace kelvorin::shell {

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  // Plug-ins accumulate in call order; each other setter replaces any earlier value.
  m_parts.plugins.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::command_dispatcher(CommandDispatcher dispatcher) {
  m_parts.dispatcher = std::move(dispatcher);
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  m_parts.setup = std::move(step);
  return *this;
}

Builder& Builder::on_page_load(PageLoadHook hook) {
  m_parts.page_load = std::move(hook);
  return *this;
}

Builder& Builder::focus_on_activate(std::string window_label) {
  m_parts.activate_window = std::move(window_label);
  return *this;
}

std::expected<App, Error> Builder::build(AppDefinition definition) {
  auto core = detail::AppCore::create(std::move(definition), std::move(m_parts));
  // A failed core creation passes its error on unchanged.
  if (!core) return std::unexpected(core.error());
  return App((*core)->handle());
}

}  // namespace kelvorin::shell

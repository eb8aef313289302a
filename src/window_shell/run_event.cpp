/*
 * Maps each alternative of RunEvent to a fixed name by visiting it with an overload set. The name
 * depends only on which kind the event is, never on its fields.
 */
#include "window_shell/run_event.h"

namespace kelvorin::shell {

std::string_view run_event_name(const RunEvent& event) {
  // One call operator per alternative. std::visit does not compile if an alternative has none, so
  // a new event kind needs its name added here.
  struct Name {
    std::string_view operator()(const run_event::Ready&) const { return "Ready"; }
    std::string_view operator()(const run_event::ExitRequested&) const { return "ExitRequested"; }
    std::string_view operator()(const run_event::Exit&) const { return "Exit"; }
    std::string_view operator()(const run_event::WindowEvent&) const { return "WindowEvent"; }
    std::string_view operator()(const run_event::WebViewEvent&) const { return "WebViewEvent"; }
    std::string_view operator()(const run_event::MenuEvent&) const { return "MenuEvent"; }
    std::string_view operator()(const run_event::Reopen&) const { return "Reopen"; }
    std::string_view operator()(const run_event::Opened&) const { return "Opened"; }
    std::string_view operator()(const run_event::NetworkAvailable&) const {
      return "NetworkAvailable";
    }
  };
  return std::visit(Name{}, event);
}

}  // namespace kelvorin::shell

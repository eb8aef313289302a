#include "window_shell/bridge/shell_modules.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "window_shell/bridge/call_message.h"
#include "window_shell/bridge/page_subscriptions.h"
#include "window_shell/bridge/script_bridge.h"
#include "window_shell/detail/app_core.h"
#include "window_shell/window.h"

namespace kelvorin::shell::bridge {
namespace {

// The modules of the shell itself, as the access table names them; every other module
// part names a plug-in.
constexpr std::array<std::string_view, 9> SHELL_MODULES = {
    "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"};
// Handler ids come from a page's counter; JavaScript numbers are exact up to 2^53.
constexpr std::uint64_t MAX_HANDLER_ID = (std::uint64_t{1} << 53) - 1;

void not_supported(const CommandCall& call) {
  call.answer.reject("command " + call.name + " is not supported by this shell");
}

void answer_with(const CommandCall& call, const std::expected<void, Error>& done) {
  if (done) {
    call.answer.resolve(nullptr);
  } else {
    call.answer.reject(done.error().message);
  }
}

// The text member `name` of the call's arguments, when it is a non-empty string.
std::optional<std::string> text_argument(const CommandCall& call, std::string_view name) {
  if (!call.args.is_object()) return std::nullopt;
  const auto found = call.args.find(name);
  if (found == call.args.end() || !found->is_string()) return std::nullopt;
  std::string text = found->get<std::string>();
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<PageSubscriptions::HandlerId> handler_argument(const CommandCall& call) {
  if (!call.args.is_object()) return std::nullopt;
  const auto found = call.args.find("handler");
  if (found == call.args.end() || !found->is_number_integer()) return std::nullopt;
  if (found->is_number_unsigned()) {
    const auto id = found->get<std::uint64_t>();
    if (id <= MAX_HANDLER_ID) return id;
    return std::nullopt;
  }
  const auto id = found->get<std::int64_t>();
  if (id < 0) return std::nullopt;
  return static_cast<PageSubscriptions::HandlerId>(id);
}

// The JSON text of the call's payload, null when it has none: as the page wrote it in
// `call_text`, so that a large payload is not written out again and its members keep the
// page's order.
std::string payload_text(const CommandCall& call, std::string_view call_text) {
  if (!call.args.is_object()) return "null";
  const auto args = member_text(call_text, "args");
  const auto payload = args ? member_text(*args, "payload") : std::nullopt;
  return payload ? std::string(*payload) : "null";
}

}  // namespace

ShellModules::ShellModules(detail::AppCore& core, PageSubscriptions& subscriptions,
                           ScriptBridge& bridge)
    : m_core(core), m_subscriptions(subscriptions), m_bridge(bridge) {}

bool ShellModules::owns(std::string_view command_key) {
  const auto key = parse_plugin_command_key(command_key);
  if (!key) return false;
  for (const auto module : SHELL_MODULES) {
    if (key->module == module) return true;
  }
  return false;
}

void ShellModules::run(CommandCall call, std::string_view call_text, std::string_view document) {
  const auto key = parse_plugin_command_key(call.name);
  if (!key) return not_supported(call);
  if (key->module == "window") return run_window(key->command, call);
  if (key->module == "event") return run_event(key->command, call, call_text, document);
  if (key->module == "app") return run_app(key->command, call);
  not_supported(call);
}

void ShellModules::run_window(std::string_view command, CommandCall& call) {
  const std::optional<Window> window = m_core.window(call.window_label);
  if (!window) {
    call.answer.reject("the window \"" + call.window_label + "\" has closed");
    return;
  }
  // Page commands run on the UI thread: straight to the runtime's window.
  detail::WindowBackend& backend = window->backend();
  if (command == "minimize") return answer_with(call, backend.minimize());
  // The double click on a drag region does what the maximise button does.
  if (command == "toggle_maximize" || command == "internal_toggle_maximize") {
    return answer_with(call, backend.toggle_maximize());
  }
  if (command == "start_dragging") return answer_with(call, backend.start_dragging());
  if (command == "is_maximized") {
    const auto maximized = backend.is_maximized();
    if (maximized) {
      call.answer.resolve(*maximized);
    } else {
      call.answer.reject(maximized.error().message);
    }
    return;
  }
  if (command == "close") {
    // The call arrives inside a signal of the web view that closing destroys: answer
    // first, and close once that signal has returned.
    call.answer.resolve(nullptr);
    m_core.runtime().post([window = *window] { (void)window.backend().close(); });
    return;
  }
  not_supported(call);
}

void ShellModules::run_event(std::string_view command, CommandCall& call,
                             std::string_view call_text, std::string_view document) {
  if (command != "listen" && command != "unlisten" && command != "emit" && command != "emit_to") {
    return not_supported(call);
  }
  const auto event = text_argument(call, "event");
  if (!event) {
    call.answer.reject("command " + call.name + " needs an event name");
    return;
  }
  if (command == "listen" || command == "unlisten") {
    const auto handler = handler_argument(call);
    if (!handler) {
      call.answer.reject("command " + call.name + " needs a handler id");
      return;
    }
    const std::string caller(document);
    if (command == "unlisten") {
      m_subscriptions.remove(call.webview_label, caller, *event, *handler);
      call.answer.resolve(nullptr);
      return;
    }
    switch (m_subscriptions.add(call.webview_label, caller, *event, *handler)) {
      case PageSubscriptions::Added::Yes:
        call.answer.resolve(*handler);
        break;
      case PageSubscriptions::Added::NameTooLong:
        call.answer.reject("command " + call.name + " refused: the event name is longer than " +
                           std::to_string(MAX_EVENT_NAME_BYTES) + " bytes");
        break;
      case PageSubscriptions::Added::TooMany:
        call.answer.reject("command " + call.name + " refused: the page holds " +
                           std::to_string(MAX_DOCUMENT_SUBSCRIPTIONS) + " subscriptions already");
        break;
    }
    return;
  }
  // The payload is JSON text of a call that was read whole, so it goes to pages without
  // being read again.
  if (command == "emit") {
    // Native listeners and every listening page, as an emit from native code.
    const std::string payload = payload_text(call, call_text);
    m_core.events().notify_listeners(*event, payload);
    m_bridge.publish_json(*event, payload);
  } else {
    const auto target = text_argument(call, "target");
    if (!target) {
      call.answer.reject("command " + call.name + " needs a target label");
      return;
    }
    m_bridge.publish_json(*event, payload_text(call, call_text), *target);
  }
  call.answer.resolve(nullptr);
}

void ShellModules::run_app(std::string_view command, CommandCall& call) {
  const AppConfig& config = m_core.definition().config;
  if (command == "name") return call.answer.resolve(config.product_name);
  if (command == "version") return call.answer.resolve(config.version);
  if (command == "identifier") return call.answer.resolve(config.identifier);
  not_supported(call);
}

}  // namespace kelvorin::shell::bridge

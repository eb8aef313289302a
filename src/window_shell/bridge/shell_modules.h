#pragma once

// The commands of the shell's own modules that pages reach through "plugin:<module>|…":
// window operations on the calling window, the event bus, and the application's name,
// version and identifier. The other commands of these modules are admitted by the access
// table but not offered here; they answer "not supported".

#include <string_view>

#include "window_shell/command_call.h"

namespace kelvorin::shell::detail {
class AppCore;
}

namespace kelvorin::shell::bridge {

class PageSubscriptions;
class ScriptBridge;

class ShellModules {
 public:
  ShellModules(detail::AppCore& core, PageSubscriptions& subscriptions, ScriptBridge& bridge);

  // Whether the module of "plugin:<module>|<command>" is one of the shell's. Pure.
  static bool owns(std::string_view command_key);

  // Runs the call and answers it, now or (close) once the window has gone. `call_text` is
  // the call's JSON text as the page wrote it: an event's payload goes on as written there
  // rather than written out again. `document` names the calling document, whose
  // subscriptions the call makes or ends. UI thread.
  void run(CommandCall call, std::string_view call_text, std::string_view document);

 private:
  void run_window(std::string_view command, CommandCall& call);
  void run_event(std::string_view command, CommandCall& call, std::string_view call_text,
                 std::string_view document);
  void run_app(std::string_view command, CommandCall& call);

  detail::AppCore& m_core;
  PageSubscriptions& m_subscriptions;
  ScriptBridge& m_bridge;
};

}  // namespace kelvorin::shell::bridge

#pragma once

// A plug-in of the application: registered on the builder, started while the application
// is built, offered every run event before the run-event handler.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "window_shell/app_handle.h"
#include "window_shell/command_call.h"
#include "window_shell/error.h"
#include "window_shell/run_event.h"

namespace kelvorin::shell {

class Plugin {
 public:
  virtual ~Plugin() = default;

  // The plug-in's name: the <name> of its commands "plugin:<name>|<command>". Constant.
  virtual std::string_view name() const = 0;

  // Called once while the application is built, on the building (main) thread, in
  // registration order, before the runtime connects to the display, a session bus or the
  // web engine, and before the event loop and the setup step. An error fails the build.
  // May end the process (a second launch exits with status 0 here). Of the handle, only
  // what needs no platform works yet: states, plug-ins, the event bus, config, the log
  // directory, and posting work or run events for the loop.
  virtual std::expected<void, Error> start(const AppHandle& app) {
    (void)app;
    return {};
  }

  // Offered every run event on the UI thread, in registration order, before the
  // run-event handler sees it.
  virtual void on_event(const AppHandle& app, const RunEvent& event) {
    (void)app;
    (void)event;
  }

  // A script put at document start into the main frame of every page of every web view,
  // or nothing. Read once per web view, on the UI thread.
  virtual std::optional<std::string> page_script() const { return std::nullopt; }

  // An admitted call of "plugin:<name>|<command>"; `command` is the part after "|". On the
  // UI thread. Returns true when it took the call (and answers it, now or later); false
  // lets the shell reject it as a command that was not found.
  virtual bool on_command(std::string_view command, CommandCall& call) {
    (void)command;
    (void)call;
    return false;
  }
};

}  // namespace kelvorin::shell

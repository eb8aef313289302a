#pragma once

// Assembles the application: ordered plug-ins, one command dispatcher, one setup step, one
// page-load hook. build() makes the App; App::run hands control to the event loop.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window_shell/app.h"
#include "window_shell/app_definition.h"
#include "window_shell/command_call.h"
#include "window_shell/error.h"
#include "window_shell/plugin.h"
#include "window_shell/web_view.h"

namespace kelvorin::shell {

// Runs once on the UI thread when the loop is ready, before the ready event reaches the
// plug-ins and the handler. An error ends the process: "Failed to setup app: " and the
// error's text on standard error, status 101.
using SetupStep = std::function<std::expected<void, Error>(const AppHandle& app)>;

class Builder {
 public:
  // Plug-ins start in this order while the application is built, and see run events in it.
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  // Replaces the dispatcher; one per application.
  Builder& command_dispatcher(CommandDispatcher dispatcher);
  // Replaces the setup step; one per application.
  Builder& setup(SetupStep step);
  // Replaces the page-load hook; one per application.
  Builder& on_page_load(PageLoadHook hook);
  // The window that the desktop's request to show the application (Activate) focuses, with
  // the request's activation token; replaces the one named before. With none named, or
  // while no window has this label, the request focuses nothing.
  Builder& focus_on_activate(std::string window_label);

  // Makes the application on the runtime linked into the program, starting the plug-ins
  // in order on this thread, which must be the process's main thread and becomes the UI
  // thread. The plug-ins start before anything connects to a display, a session bus or
  // the web engine, so that one may end a launch cheaply and with no display at all.
  // Takes the plug-ins and hooks out of this builder. Errors: a plug-in's start failed,
  // two plug-ins share a name, or the platform could not be initialised (no display).
  std::expected<App, Error> build(AppDefinition definition);

  struct Parts {
    std::vector<std::unique_ptr<Plugin>> plugins;
    CommandDispatcher dispatcher;
    SetupStep setup;
    PageLoadHook page_load;
    std::optional<std::string> activate_window;
  };

 private:
  Parts m_parts;
};

}  // namespace kelvorin::shell

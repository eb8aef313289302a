#pragma once

// A built application, ready to run its event loop.

#include <functional>

#include "window_shell/app_handle.h"
#include "window_shell/run_event.h"

namespace kelvorin::shell {

// Receives every run event on the UI thread, after the plug-ins have seen it.
using RunEventHandler = std::function<void(const AppHandle& app, const RunEvent& event)>;

class App {
 public:
  AppHandle handle() const { return m_handle; }

  // Runs the event loop on this (main) thread: the setup step when the loop is ready, then
  // the ready event, then events as they come. Never returns: the process ends with the
  // status the loop was asked to end with (AppHandle::exit, 0 when the last window
  // closes), or with 101 after an unrecoverable error on the UI thread, whose text goes to
  // standard error.
  [[noreturn]] void run(RunEventHandler handler);

  explicit App(AppHandle handle) : m_handle(std::move(handle)) {}

 private:
  AppHandle m_handle;
};

}  // namespace kelvorin::shell

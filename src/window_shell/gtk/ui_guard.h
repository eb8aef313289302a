#pragma once

// The top of the UI thread inside GLib callbacks: nothing may unwind through GLib, so an
// exception out of our code (FatalError above all) ends the process here.

#include <exception>

#include "window_shell/fatal_error.h"

namespace kelvorin::shell::gtk {

template <class R, class F>
R guard_ui(R fallback, F&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    exit_with_fatal_error(error.what());
  } catch (...) {
    exit_with_fatal_error("unknown error on the UI thread");
  }
  return fallback;
}

template <class F>
void guard_ui(F&& body) noexcept {
  guard_ui<int>(0, [&] {
    body();
    return 0;
  });
}

}  // namespace kelvorin::shell::gtk

#pragma once

// The setup step: registers the shared states, opens window "main" on the splash page,
// starts the splash fallback, installs the menu and the deep-link listeners, and hands the
// links that launched the program to the sign-in handling.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "lib/connectivity/splash_triggers.h"
#include "window_shell/app_handle.h"
#include "window_shell/error.h"
#include "window_shell/menu.h"

namespace kelvorin {

// The application menu: predefined items only, so the shell handles no menu events.
// "Kelvorin" (About labelled "Kelvorin", Services, Hide, Hide Others, Show All, Quit, with
// separators), "Edit" (Undo, Redo, Cut, Copy, Paste, Select All), "View" (Full Screen),
// "Window" (Minimize, Maximize). The window shell leaves out the macOS-only items where
// they have no counterpart.
shell::Menu application_menu();

// Installs application_menu() as the menu of the whole application, replacing any other;
// the window shell's error when it refuses the menu. UI thread.
std::expected<void, shell::Error> install_native_menu(const shell::AppHandle& app);

struct SetupOptions {
  // The process arguments, program path first, as UTF-8 text.
  std::vector<std::string> process_args;
  // Nothing: no fallback thread, for callers that drive the splash road themselves.
  std::optional<std::chrono::milliseconds> splash_fallback_delay = SPLASH_FALLBACK_DELAY;
  // Whether the base URL is probed before window "main" is built (probe_ahead), for the
  // splash road to take the answer once the splash page has loaded; off for callers that
  // count every probe themselves.
  bool probe_ahead = true;
  // Whether a GPU renders for the web views (detect_gpu_rendering); without one they draw
  // without compositing.
  bool gpu_renders = true;
};

// Once, on the UI thread, when the event loop is ready. The error of build_main_window or
// install_native_menu ends it (and start-up) unchanged.
std::expected<void, shell::Error> setup_shell(const shell::AppHandle& app,
                                              const SetupOptions& options);

// main()'s `argc`/`argv` as text, in order, program path first; ill-formed UTF-8 is replaced
// by U+FFFD, so that every plug-in and the setup step read the same arguments.
std::vector<std::string> arguments_as_text(int argc, const char* const* argv);

}  // namespace kelvorin

#pragma once

// Window "main", the program's only window, on the built-in splash page. Every other
// operation finds it by its label; no handle to it is kept.

#include <expected>
#include <string>
#include <string_view>

#include "window_shell/app_handle.h"
#include "window_shell/error.h"
#include "window_shell/window.h"
#include "window_shell/window_settings.h"

namespace kelvorin {

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";
inline constexpr std::string_view START_PAGE = "splash.html";
// The built-in page shown while the web application cannot be reached.
inline constexpr std::string_view OFFLINE_PAGE = "offline.html";
inline constexpr std::string_view WINDOW_TITLE = "Kelvorin";
inline constexpr std::string_view SURFACE_PAGE_HEX = "#fafbfc";

// What the initialisation script tells the web application about its host. `os` names
// the system the program was built for, so the application lays out for its title bar.
inline constexpr std::string_view NATIVE_PLATFORM = "desktop";
inline constexpr std::string_view NATIVE_DISTRIBUTION = "direct";
// The project's version, which CMake reads from the definition's configuration.
inline constexpr std::string_view NATIVE_VERSION = KELVORIN_VERSION;
inline constexpr std::string_view NATIVE_OS = "linux";

// The four-line script that sets window.__KELVORIN_NATIVE__ and, when the document element
// exists, its data-native-desktop attribute. No line feed after the last line.
std::string initialization_script(std::string_view os, std::string_view distribution,
                                  std::string_view version);

// The settings of window "main", with its navigation filter (the policy), its
// refused-navigation, new-window and load-failure handlers bound to `app` and to the
// expected host worked out from client_app_url(), its web-process-end handler
// (handle_main_web_process_end) bound to `app`, and its web view's hardware acceleration
// chosen for whether a GPU renders (web_view_acceleration). Throws FatalError when
// SURFACE_PAGE_HEX does not parse.
shell::WindowSettings main_window_settings(const shell::AppHandle& app, bool gpu_renders);

// Builds window "main" from main_window_settings; the window shell's error unchanged when
// it refuses. UI thread, once, from the setup step.
std::expected<shell::Window, shell::Error> build_main_window(const shell::AppHandle& app,
                                                             bool gpu_renders);

}  // namespace kelvorin

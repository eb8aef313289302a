#pragma once

// The application menu: predefined items only, so the shell handles no menu events.

#include <expected>

#include "window_shell/app_handle.h"
#include "window_shell/error.h"
#include "window_shell/menu.h"

namespace kelvorin {

// "Kelvorin" (About labelled "Kelvorin", Services, Hide, Hide Others, Show All, Quit, with
// separators), "Edit" (Undo, Redo, Cut, Copy, Paste, Select All), "View" (Full Screen),
// "Window" (Minimize, Maximize). The window shell leaves out the macOS-only items where
// they have no counterpart.
shell::Menu application_menu();

// Installs application_menu() as the menu of the whole application, replacing any other;
// the window shell's error when it refuses the menu. UI thread.
std::expected<void, shell::Error> install_native_menu(const shell::AppHandle& app);

}  // namespace kelvorin

#pragma once

// The application menu: predefined items only, so the shell handles no menu events.
// macOS's Services, Hide, Hide Others and Show All have no counterpart on Linux and are
// left out.

#include <expected>
#include <string>
#include <vector>

#include "window_shell/app_handle.h"
#include "window_shell/error.h"

namespace kelvorin {

enum class MenuItemKind {
  About,
  Separator,
  Quit,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Fullscreen,
  Minimize,
  Maximize,
};

struct MenuItemSpec {
  MenuItemKind kind;
  // The label; empty: the platform's default label for the kind.
  std::string label;
  friend bool operator==(const MenuItemSpec&, const MenuItemSpec&) = default;
};

struct SubmenuSpec {
  std::string title;
  std::vector<MenuItemSpec> items;
  friend bool operator==(const SubmenuSpec&, const SubmenuSpec&) = default;
};

// "Kelvorin" (About labelled "Kelvorin", Quit), "Edit" (Undo, Redo, Cut, Copy, Paste,
// Select All), "View" (Full Screen), "Window" (Minimize, Maximize).
std::vector<SubmenuSpec> application_menu();

// Installs application_menu() as the menu of the whole application, replacing any other;
// the window shell's error when it refuses an item, a submenu or the menu. UI thread.
std::expected<void, shell::Error> install_native_menu(const shell::AppHandle& app);

}  // namespace kelvorin

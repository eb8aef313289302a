#pragma once

// The application menu, made of the platform's predefined items only: the window shell
// supplies each item's action and shortcut, so the program needs no menu-event handler.
// Plain values; AppHandle::set_app_menu installs a menu for the whole application.
//
// On Linux every window shows the menu as a menu bar above its web view, windows opened
// later included. Services, Hide, Hide Others and Show All are macOS items with no
// counterpart here: a menu may hold them (the testing runtime reports them as given), but
// they are left out of the drawn menu, and so is every separator that would then stand
// first, last or right after another one.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvorin::shell {

enum class PredefinedItem {
  About,  // the about panel: the definition's product name, version and window icon
  Separator,
  Services,    // macOS only
  Hide,        // macOS only
  HideOthers,  // macOS only
  ShowAll,     // macOS only
  Quit,        // ends the event loop as closing the last window does (status 0)
  Undo,        // the editing commands act on the web view of the window whose menu it is
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Fullscreen,  // toggles full screen
  Minimize,    // iconifies the window
  Maximize,    // toggles maximised
};

struct MenuItem {
  // Implicit, so that a list of items reads {Undo, Redo, Separator, ...}.
  MenuItem(
      PredefinedItem item_kind = PredefinedItem::Separator,  // NOLINT(google-explicit-constructor)
      std::optional<std::string> label = std::nullopt)
      : kind(item_kind), text(std::move(label)) {}

  PredefinedItem kind;
  // The label in place of the platform's own (default_label); a separator has none.
  std::optional<std::string> text;

  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

struct Submenu {
  std::string title;
  std::vector<MenuItem> items;

  friend bool operator==(const Submenu&, const Submenu&) = default;
};

// The menu bar: its submenus from left to right.
struct Menu {
  std::vector<Submenu> submenus;

  friend bool operator==(const Menu&, const Menu&) = default;
};

// The item's name as this header spells it ("SelectAll"), for messages and test output.
std::string_view predefined_item_name(PredefinedItem kind);

// The label the platform gives the item: "About <product name>", "Select All",
// "Full Screen", ...; empty for a separator. Pure.
std::string default_label(PredefinedItem kind, std::string_view product_name);

// Whether Linux draws the item (false for the four macOS-only items). Pure.
bool drawn_on_linux(PredefinedItem kind);

// The items of `submenu` that Linux draws, in order: the macOS-only items left out, and
// the separators that would then stand first, last or after another separator. Pure.
std::vector<MenuItem> drawn_items(const Submenu& submenu);

}  // namespace kelvorin::shell

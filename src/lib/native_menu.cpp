#include "lib/native_menu.h"

#include "lib/main_window.h"

namespace kelvorin {

std::vector<SubmenuSpec> application_menu() {
  using enum MenuItemKind;
  return {
      {std::string(WINDOW_TITLE),
       {{About, std::string(WINDOW_TITLE)}, {Separator, {}}, {Quit, {}}}},
      {"Edit",
       {{Undo, {}},
        {Redo, {}},
        {Separator, {}},
        {Cut, {}},
        {Copy, {}},
        {Paste, {}},
        {SelectAll, {}}}},
      {"View", {{Fullscreen, {}}}},
      {"Window", {{Minimize, {}}, {Maximize, {}}}},
  };
}

// SEAM(menu): to be handed to the window shell's menu API once it exists; until then the
// application runs without a menu bar.
std::expected<void, shell::Error> install_native_menu(const shell::AppHandle& /*app*/) {
  return {};
}

}  // namespace kelvorin

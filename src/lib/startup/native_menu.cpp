/*
 * Builds the application menu from the window shell's predefined items only, with About labelled
 * by the window title, and installs it for the whole application.
 */
#include "lib/startup/native_menu.h"

#include "lib/main_window/main_window.h"

namespace kelvorin {

shell::Menu application_menu() {
  using enum shell::PredefinedItem;
  return {{
      {std::string(WINDOW_TITLE),
       {{About, std::string(WINDOW_TITLE)}, Separator, Services, Separator, Hide, HideOthers,
        ShowAll, Separator, Quit}},
      {"Edit", {Undo, Redo, Separator, Cut, Copy, Paste, SelectAll}},
      {"View", {Fullscreen}},
      {"Window", {Minimize, Maximize}},
  }};
}

std::expected<void, shell::Error> install_native_menu(const shell::AppHandle& app) {
  // The shell's refusal comes back unchanged as the error.
  return app.set_app_menu(application_menu());
}

}  // namespace kelvorin

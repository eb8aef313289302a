#pragma once

// The menu that the program installs, built as a program would build it, for tests.

#include "window_shell/menu.h"

namespace kelvorin::shell::test {

inline Menu sample_menu() {
  using enum PredefinedItem;
  return Menu{{
      {"Kelvorin",
       {{About, "Kelvorin"},
        Separator,
        Services,
        Separator,
        Hide,
        HideOthers,
        ShowAll,
        Separator,
        Quit}},
      {"Edit", {Undo, Redo, Separator, Cut, Copy, Paste, SelectAll}},
      {"View", {Fullscreen}},
      {"Window", {Minimize, Maximize}},
  }};
}

}  // namespace kelvorin::shell::test

/*
 * Gives each predefined menu item a name for messages and a default label, and decides what the
 * Linux menu bar draws. drawn_items walks a submenu once and drops two kinds of item: the
 * macOS-only items that drawn_on_linux rejects, and any separator that would come first or follow
 * another kept separator. It then trims a trailing separator.
 */
#include "window_shell/menu.h"

namespace kelvorin::shell {

std::string_view predefined_item_name(PredefinedItem kind) {
  switch (kind) {
    case PredefinedItem::About:
      return "About";
    case PredefinedItem::Separator:
      return "Separator";
    case PredefinedItem::Services:
      return "Services";
    case PredefinedItem::Hide:
      return "Hide";
    case PredefinedItem::HideOthers:
      return "HideOthers";
    case PredefinedItem::ShowAll:
      return "ShowAll";
    case PredefinedItem::Quit:
      return "Quit";
    case PredefinedItem::Undo:
      return "Undo";
    case PredefinedItem::Redo:
      return "Redo";
    case PredefinedItem::Cut:
      return "Cut";
    case PredefinedItem::Copy:
      return "Copy";
    case PredefinedItem::Paste:
      return "Paste";
    case PredefinedItem::SelectAll:
      return "SelectAll";
    case PredefinedItem::Fullscreen:
      return "Fullscreen";
    case PredefinedItem::Minimize:
      return "Minimize";
    case PredefinedItem::Maximize:
      return "Maximize";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "?";
}

std::string default_label(PredefinedItem kind, std::string_view product_name) {
  switch (kind) {
    case PredefinedItem::About:
      // The product name is appended, so with "Notes" the label reads "About Notes".
      return "About " + std::string(product_name);
    case PredefinedItem::Separator:
      return "";
    case PredefinedItem::Hide:
      return "Hide " + std::string(product_name);
    case PredefinedItem::HideOthers:
      return "Hide Others";
    case PredefinedItem::ShowAll:
      return "Show All";
    case PredefinedItem::SelectAll:
      return "Select All";
    case PredefinedItem::Fullscreen:
      return "Full Screen";
    // For items whose label is their name, such as Quit or Copy, predefined_item_name is reused.
    default:
      return std::string(predefined_item_name(kind));
  }
}

bool drawn_on_linux(PredefinedItem kind) {
  switch (kind) {
    case PredefinedItem::Services:
    case PredefinedItem::Hide:
    case PredefinedItem::HideOthers:
    case PredefinedItem::ShowAll:
      return false;
    default:
      return true;
  }
}

std::vector<MenuItem> drawn_items(const Submenu& submenu) {
  std::vector<MenuItem> drawn;
  for (const MenuItem& item : submenu.items) {
    if (!drawn_on_linux(item.kind)) continue;
    // The comparison is with the last kept item, not the last given one, so separators that only
    // became adjacent once a macOS item was dropped are folded too: Undo, Separator, Hide,
    // Separator, Cut draws as Undo, Separator, Cut.
    if (item.kind == PredefinedItem::Separator &&
        (drawn.empty() || drawn.back().kind == PredefinedItem::Separator)) {
      continue;
    }
    drawn.push_back(item);
  }
  // Consecutive separators were never kept, so at most one can trail and a single pop removes it.
  if (!drawn.empty() && drawn.back().kind == PredefinedItem::Separator) drawn.pop_back();
  return drawn;
}

}  // namespace kelvorin::shell

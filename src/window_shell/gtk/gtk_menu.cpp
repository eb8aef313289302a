/*
 * Builds a GTK menu bar for each attached window from the one installed Menu and carries out its
 * predefined items. attach records the window in m_windows and builds its bar, install rebuilds
 * the bar of every recorded window, and each bar gets a fresh accelerator group for its bound
 * shortcuts. Each item widget keeps its PredefinedItem as object data, and its activate handler
 * gets the window's record, so on_item_activate knows both the kind and the window. run_item then
 * sends an editing command to the web view or acts on the window or the runtime. When a window is
 * destroyed its record is dropped.
 */
#include "window_shell/gtk/gtk_menu.h"

#include <algorithm>

#include "window_shell/gtk/ui_guard.h"

namespace kelvorin::shell::gtk {

namespace {

// Object-data key under which each item widget keeps its PredefinedItem as an int, read back by
// on_item_activate.
constexpr const char* ITEM_KIND_KEY = "kelvorin-menu-item";

// A key and modifiers that an item's label shows; bound decides whether the key also fires the
// item.
struct Shortcut {
  guint key;
  GdkModifierType modifiers;
  // Bound shortcuts act through the window's accelerator group, which GTK consults before
  // the focused web view. The editing keys stay unbound so that pages that handle them
  // keep getting them; the web view runs the same commands itself when a page does not.
  bool bound;
};

// Kinds without a case show no shortcut. Redo is Ctrl+Z with Shift added to the mask, so it is
// Ctrl+Shift+Z.
std::optional<Shortcut> shortcut_of(PredefinedItem kind) {
  constexpr auto CTRL = GDK_CONTROL_MASK;
  switch (kind) {
    case PredefinedItem::Undo:
      return Shortcut{GDK_KEY_z, CTRL, false};
    case PredefinedItem::Redo:
      return Shortcut{GDK_KEY_z, static_cast<GdkModifierType>(CTRL | GDK_SHIFT_MASK), false};
    case PredefinedItem::Cut:
      return Shortcut{GDK_KEY_x, CTRL, false};
    case PredefinedItem::Copy:
      return Shortcut{GDK_KEY_c, CTRL, false};
    case PredefinedItem::Paste:
      return Shortcut{GDK_KEY_v, CTRL, false};
    case PredefinedItem::SelectAll:
      return Shortcut{GDK_KEY_a, CTRL, false};
    case PredefinedItem::Fullscreen:
      return Shortcut{GDK_KEY_F11, GdkModifierType{}, true};
    case PredefinedItem::Quit:
      return Shortcut{GDK_KEY_q, CTRL, true};
    default:
      return std::nullopt;
  }
}

// A kind with a WebKit editing command is run on the web view by run_item; null sends the kind on
// to run_item's switch.
const char* editing_command_of(PredefinedItem kind) {
  switch (kind) {
    case PredefinedItem::Undo:
      return WEBKIT_EDITING_COMMAND_UNDO;
    case PredefinedItem::Redo:
      return WEBKIT_EDITING_COMMAND_REDO;
    case PredefinedItem::Cut:
      return WEBKIT_EDITING_COMMAND_CUT;
    case PredefinedItem::Copy:
      return WEBKIT_EDITING_COMMAND_COPY;
    case PredefinedItem::Paste:
      return WEBKIT_EDITING_COMMAND_PASTE;
    case PredefinedItem::SelectAll:
      return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default:
      return nullptr;
  }
}

// The largest of the default window icons, or null when none is set.
GdkPixbuf* default_icon() {
  // Only widths are compared: of two icons of the same width, the one earlier in the list is kept.
  GList* icons = gtk_window_get_default_icon_list();
  GdkPixbuf* largest = nullptr;
  for (GList* icon = icons; icon != nullptr; icon = icon->next) {
    auto* pixbuf = GDK_PIXBUF(icon->data);
    if (largest == nullptr || gdk_pixbuf_get_width(pixbuf) > gdk_pixbuf_get_width(largest)) {
      largest = pixbuf;
    }
  }
  g_list_free(icons);  // the window class keeps the pixbufs
  return largest;
}

// An empty product name falls back to the GLib application name, and an empty version is left out
// of the panel.
void show_about(GtkWindow* parent, const AppConfig& config) {
  const char* name =
      config.product_name.empty() ? g_get_application_name() : config.product_name.c_str();
  // Shown once per window: a second choice brings the same panel back to the front.
  gtk_show_about_dialog(parent, "program-name", name, "version",
                        config.version.empty() ? nullptr : config.version.c_str(), "logo",
                        default_icon(), nullptr);
}

// A window that is not realized has no GdkWindow whose state could be read, so it is taken as not
// fullscreen and made fullscreen.
void toggle_fullscreen(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
    gtk_window_unfullscreen(window);
  } else {
    gtk_window_fullscreen(window);
  }
}

// The height a bar takes above the web view; none without a bar.
int bar_height(GtkWidget* bar) {
  // The natural height is used, the height the bar asks for with nothing else limiting it.
  if (bar == nullptr) return 0;
  int natural = 0;
  gtk_widget_get_preferred_height(bar, nullptr, &natural);
  return natural;
}

// The web view keeps its size when a bar comes or goes above it: the window's size is the
// content's plus the bar's. A centred window stays centred (where the program may place
// windows at all).
void grow_window(GtkWindow* window, int by) {
  // Example: a 30-pixel bar added to a 600-high window makes it 630 and, when centred and shown,
  // moves it 15 up so the centre stays. std::max keeps the height at 1 or more when a bar goes.
  if (by == 0) return;
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  gtk_window_resize(window, width, std::max(1, height + by));
  GtkWindowPosition placement = GTK_WIN_POS_NONE;
  g_object_get(window, "window-position", &placement, nullptr);
  if (placement == GTK_WIN_POS_CENTER && gtk_widget_get_visible(GTK_WIDGET(window))) {
    int x = 0;
    int y = 0;
    gtk_window_get_position(window, &x, &y);
    gtk_window_move(window, x, y - by / 2);
  }
}

}  // namespace

// The destroy handler on each window points at its record here. Disconnecting it means a window
// destroyed later never calls on_window_destroy on a MenuBars that is gone.
MenuBars::~MenuBars() {
  for (AttachedWindow& attached : m_windows) {
    g_signal_handlers_disconnect_by_data(attached.window, &attached);
    remove_bar(attached);
  }
}

// The old bar is measured before it is removed, so that grow_window changes the window only by the
// difference: an old bar of 28 and a new one of 34 grow the window by 6.
void MenuBars::install(Menu menu) {
  m_menu = std::move(menu);
  for (AttachedWindow& attached : m_windows) {
    const int before = bar_height(attached.bar);
    remove_bar(attached);
    build_bar(attached);
    grow_window(attached.window, bar_height(attached.bar) - before);
  }
}

// The record's address becomes signal data. The list keeps that address stable until
// on_window_destroy erases the record.
void MenuBars::attach(GtkWindow* window, GtkBox* box, WebKitWebView* view) {
  AttachedWindow& attached =
      m_windows.emplace_back(AttachedWindow{this, window, box, view, nullptr, {}});
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), &attached);
  build_bar(attached);
  grow_window(window, bar_height(attached.bar));
}

// Nothing is built while no menu is installed: a window attached before install stays bare until
// install builds its bar. remove_bar has taken any earlier accelerator group off the window.
void MenuBars::build_bar(AttachedWindow& attached) {
  if (!m_menu) return;
  const std::string& product = m_runtime_host.definition().config.product_name;
  attached.shortcuts = adopt(gtk_accel_group_new());
  gtk_window_add_accel_group(attached.window, attached.shortcuts.get());
  attached.bar = gtk_menu_bar_new();
  for (const Submenu& submenu : m_menu->submenus) {
    GtkWidget* title = gtk_menu_item_new_with_label(submenu.title.c_str());
    GtkWidget* items = gtk_menu_new();
    for (const MenuItem& item : drawn_items(submenu)) {
      GtkWidget* widget = nullptr;
      if (item.kind == PredefinedItem::Separator) {
        widget = gtk_separator_menu_item_new();
      } else {
        widget = gtk_menu_item_new_with_label(
            item.text.value_or(default_label(item.kind, product)).c_str());
        if (auto shortcut = shortcut_of(item.kind)) {
          // This only draws the accelerator in the label. An unbound editing key does not fire the
          // item; the web view handles the key itself.
          gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget))),
                                    shortcut->key, shortcut->modifiers);
          if (shortcut->bound) {
            gtk_widget_add_accelerator(widget, "activate", attached.shortcuts.get(), shortcut->key,
                                       shortcut->modifiers, GTK_ACCEL_VISIBLE);
          }
        }
        // Keeping the kind on the widget lets one static handler serve every item. Separators get
        // neither a kind nor a handler.
        g_object_set_data(G_OBJECT(widget), ITEM_KIND_KEY,
                          GINT_TO_POINTER(static_cast<int>(item.kind)));
        g_signal_connect(widget, "activate", G_CALLBACK(on_item_activate), &attached);
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(items), widget);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), items);
    gtk_menu_shell_append(GTK_MENU_SHELL(attached.bar), title);
  }
  // The bar is packed and then moved to position 0, so it sits above the web view whatever the box
  // already holds.
  gtk_box_pack_start(attached.box, attached.bar, FALSE, FALSE, 0);
  gtk_box_reorder_child(attached.box, attached.bar, 0);
  gtk_widget_show_all(attached.bar);
}

// The record is left without a bar or a group, so a second call does nothing.
void MenuBars::remove_bar(AttachedWindow& attached) {
  if (attached.bar != nullptr) gtk_widget_destroy(attached.bar);
  attached.bar = nullptr;
  if (attached.shortcuts) gtk_window_remove_accel_group(attached.window, attached.shortcuts.get());
  attached.shortcuts.reset();
}

// Editing kinds go to the web view and return early. The rest act on the window or the runtime,
// and any other kind does nothing.
void MenuBars::run_item(AttachedWindow& attached, PredefinedItem kind) {
  if (const char* command = editing_command_of(kind)) {
    webkit_web_view_execute_editing_command(attached.view, command);
    return;
  }
  switch (kind) {
    case PredefinedItem::About:
      show_about(attached.window, m_runtime_host.definition().config);
      break;
    case PredefinedItem::Quit:
      m_runtime_host.request_exit(std::nullopt);
      break;
    case PredefinedItem::Fullscreen:
      toggle_fullscreen(attached.window);
      break;
    case PredefinedItem::Minimize:
      gtk_window_iconify(attached.window);
      break;
    case PredefinedItem::Maximize:
      if (gtk_window_is_maximized(attached.window)) {
        gtk_window_unmaximize(attached.window);
      } else {
        gtk_window_maximize(attached.window);
      }
      break;
    default:
      break;
  }
}

// Called when GTK destroys the window. Erasing the record frees the AttachedWindow whose address
// was the signal data.
void MenuBars::on_window_destroy(GtkWidget*, gpointer data) {
  auto* attached = static_cast<AttachedWindow*>(data);
  // The bar goes with the window; only the record of it is left to drop.
  attached->owner->m_windows.remove_if(
      [attached](const AttachedWindow& h) { return &h == attached; });
}

// build_bar stored the kind on the item, and the window's record comes in as data.
void MenuBars::on_item_activate(GtkMenuItem* item, gpointer data) {
  guard_ui([&] {
    auto* attached = static_cast<AttachedWindow*>(data);
    const auto kind = static_cast<PredefinedItem>(
        GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), ITEM_KIND_KEY)));
    attached->owner->run_item(*attached, kind);
  });
}

}  // namespace kelvorin::shell::gtk

#pragma once

// The application menu as a GTK menu bar at the top of every window. The runtime uses
// plain GTK windows, not GtkApplication, so each window carries its own menu bar built
// from the one installed menu.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <list>
#include <optional>

#include "window_shell/detail/runtime.h"
#include "window_shell/gtk/gobject_ptr.h"
#include "window_shell/menu.h"

namespace kelvorin::shell::gtk {

class MenuBars {
 public:
  explicit MenuBars(detail::RuntimeHost& runtime_host) : m_runtime_host(runtime_host) {}
  MenuBars(const MenuBars&) = delete;
  MenuBars& operator=(const MenuBars&) = delete;
  ~MenuBars();

  // Makes `menu` the menu of every window attached so far and of those attached later,
  // replacing the bars and shortcuts of the menu before. UI thread.
  void install(Menu menu);

  // Gives `window` the installed menu, now and at every later install: its bar goes at
  // the top of `box`, and its editing items act on `view`. Until the window is destroyed.
  // UI thread.
  void attach(GtkWindow* window, GtkBox* box, WebKitWebView* view);

 private:
  struct AttachedWindow {
    MenuBars* owner;
    GtkWindow* window;
    GtkBox* box;
    WebKitWebView* view;
    GtkWidget* bar = nullptr;
    GObjectPtr<GtkAccelGroup> shortcuts;
  };

  void build_bar(AttachedWindow& attached);
  void remove_bar(AttachedWindow& attached);
  void run_item(AttachedWindow& attached, PredefinedItem kind);

  static void on_window_destroy(GtkWidget* window, gpointer attached);
  static void on_item_activate(GtkMenuItem* item, gpointer attached);

  detail::RuntimeHost& m_runtime_host;
  std::optional<Menu> m_menu;
  // A list, so that the records that signal handlers point at never move.
  std::list<AttachedWindow> m_windows;
};

}  // namespace kelvorin::shell::gtk

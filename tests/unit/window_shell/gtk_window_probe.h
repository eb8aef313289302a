#pragma once

// Test helpers that reach into the GTK runtime's windows: the main loop, the widget tree,
// scripts run in a web view with their results, the clipboard. UI thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtk_test_support.h"

namespace kelvorin::shell::test {

inline std::vector<GtkWidget*> children_of(GtkWidget* container) {
  std::vector<GtkWidget*> result;
  if (!GTK_IS_CONTAINER(container)) return result;
  GList* list = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList* item = list; item != nullptr; item = item->next) {
    result.push_back(GTK_WIDGET(item->data));
  }
  g_list_free(list);
  return result;
}

// The visible toplevel GtkWindow whose title is `title`, or null.
inline GtkWindow* window_titled(const std::string& title) {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = toplevels; item != nullptr && found == nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    const char* text = gtk_window_get_title(window);
    if (text != nullptr && title == text && gtk_widget_get_visible(GTK_WIDGET(window))) {
      found = window;
    }
  }
  g_list_free(toplevels);
  return found;
}

// The window's box: its menu bar (when one is installed) above its web view.
inline std::vector<GtkWidget*> box_children(GtkWindow* window) {
  return children_of(gtk_bin_get_child(GTK_BIN(window)));
}

inline GtkMenuBar* menu_bar_of(GtkWindow* window) {
  for (GtkWidget* child : box_children(window)) {
    if (GTK_IS_MENU_BAR(child)) return GTK_MENU_BAR(child);
  }
  return nullptr;
}

inline WebKitWebView* web_view_of(GtkWindow* window) {
  for (GtkWidget* child : box_children(window)) {
    if (WEBKIT_IS_WEB_VIEW(child)) return WEBKIT_WEB_VIEW(child);
  }
  return nullptr;
}

inline std::string item_label(GtkWidget* item) {
  const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
  return label != nullptr ? label : "";
}

// The item of the menu bar labelled `submenu`, then in its menu the item labelled
// `label`; null when either is missing.
inline GtkMenuItem* find_item(GtkWindow* window, const std::string& submenu,
                              const std::string& label) {
  GtkMenuBar* bar = menu_bar_of(window);
  if (bar == nullptr) return nullptr;
  for (GtkWidget* title : children_of(GTK_WIDGET(bar))) {
    if (item_label(title) != submenu) continue;
    for (GtkWidget* item : children_of(gtk_menu_item_get_submenu(GTK_MENU_ITEM(title)))) {
      if (!GTK_IS_SEPARATOR_MENU_ITEM(item) && item_label(item) == label) {
        return GTK_MENU_ITEM(item);
      }
    }
  }
  return nullptr;
}

// A key press and release handed to GTK as the X server would hand them to the widget's
// window: GTK's own dispatch runs, window shortcuts first, then the focused widget.
// (gtk_test_widget_send_key sends core X events, which GDK's XInput 2 handling passes
// over.)
inline void press_key(GtkWidget* widget, guint keyval, GdkModifierType modifiers) {
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
  GdkDisplay* display = gdk_window_get_display(window);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = modifiers;
    event->key.keyval = keyval;
    if (count > 0) {
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      event->key.group = static_cast<guint8>(keys[0].group);
    }
    gdk_event_set_device(event, keyboard);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  g_free(keys);
}

struct TextResult {
  bool done = false;
  std::optional<std::string> text;
};

// Runs `body` as an async function in the page and returns the string it resolves to,
// or nothing when it threw or gave no string in 20 s.
inline std::optional<std::string> run_in_page(WebKitWebView* view, const std::string& body) {
  // Shared with the callback, which may come after a failed wait.
  auto result = std::make_shared<TextResult>();
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        std::unique_ptr<std::shared_ptr<TextResult>> out(
            static_cast<std::shared_ptr<TextResult>*>(data));
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), async, nullptr);
        if (value != nullptr) {
          if (jsc_value_is_string(value)) {
            char* text = jsc_value_to_string(value);
            (*out)->text = text;
            g_free(text);
          }
          g_object_unref(value);
        }
        (*out)->done = true;
      },
      new std::shared_ptr<TextResult>(result));
  spin_until([&] { return result->done; });
  return result->text;
}

// The text on the clipboard ("" when none), read without a nested main loop.
inline std::optional<std::string> clipboard_text() {
  auto result = std::make_shared<TextResult>();
  gtk_clipboard_request_text(
      gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
      [](GtkClipboard*, const gchar* text, gpointer data) {
        std::unique_ptr<std::shared_ptr<TextResult>> out(
            static_cast<std::shared_ptr<TextResult>*>(data));
        (*out)->text = text != nullptr ? text : "";
        (*out)->done = true;
      },
      new std::shared_ptr<TextResult>(result));
  spin_until([&] { return result->done; });
  return result->text;
}

}  // namespace kelvorin::shell::test

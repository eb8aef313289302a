#pragma once

// What the tests and benchmarks of the GTK runtime share: a main-loop pump with a deadline,
// an application built and ready as App::run would leave it, a user's click on a web view,
// a web view's title, and ownership of strings that GLib allocated. UI thread only.
// Header-only, so that benchmarks built without the tests can include it too.

#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <expected>
#include <functional>
#include <string>

#include "window_shell/builder.h"
#include "window_shell/detail/app_core.h"

namespace kelvorin::shell::test {

// Iterates the GLib main loop until `done` holds; false when `limit` passed first. The
// limit only ends a wait that failed, so it is generous: page loads under sanitizers on a
// loaded machine take seconds.
inline bool spin_until(const std::function<bool()>& done,
                       std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A periodic source, so that an iteration never blocks past the deadline.
  const guint wake = g_timeout_add(
      10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool held = done();
  while (!held && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    held = done();
  }
  g_source_remove(wake);
  return held;
}

// Builds the application and readies its loop, as App::run would before it runs the loop;
// `before_ready` runs in between (to set a run-event handler that must see Ready).
inline std::expected<App, Error> build_ready(
    Builder builder, AppDefinition definition,
    const std::function<void(const AppHandle&)>& before_ready = {}) {
  auto app = std::move(builder).build(std::move(definition));
  if (!app) return app;
  if (before_ready) before_ready(app->handle());
  detail::core_of(app->handle()).loop_ready();
  return app;
}

// A primary-button click on `view` at (x, y), with `modifiers` held, handed to GTK as the X
// server would hand it, so that the page sees a user's click (gdk_test_simulate_button
// never reaches the web view).
inline void click_at(WebKitWebView* view, int x, int y, guint modifiers = 0) {
  GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(view));
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(target));
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.button = 1;
    event->button.state = modifiers | (type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0);
    gdk_event_set_device(event, pointer);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

// The title of the page in `view`; "" for none (or no view).
inline std::string title_of(WebKitWebView* view) {
  const char* text = view != nullptr ? webkit_web_view_get_title(view) : nullptr;
  return text != nullptr ? text : "";
}

// Owns a string that GLib allocated.
class GCharPtr {
 public:
  GCharPtr() = default;
  explicit GCharPtr(char* text) : m_text(text) {}
  GCharPtr(const GCharPtr&) = delete;
  GCharPtr& operator=(const GCharPtr&) = delete;
  ~GCharPtr() { g_free(m_text); }
  char*& get() { return m_text; }

 private:
  char* m_text = nullptr;
};

}  // namespace kelvorin::shell::test

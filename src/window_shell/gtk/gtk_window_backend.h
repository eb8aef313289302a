#pragma once

// One GTK window holding one web view, and the signals that connect them to the
// application: page loads, permissions, the web process's end, window events. The view's
// navigation decisions and its new-window requests have roads of their own
// (navigation_signals.h, new_window_requests.h).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>

#include "window_shell/detail/runtime.h"
#include "window_shell/gtk/bridge_transport.h"
#include "window_shell/gtk/gobject_ptr.h"
#include "window_shell/gtk/navigation_signals.h"
#include "window_shell/gtk/new_window_requests.h"
#include "window_shell/gtk/window_move.h"

namespace kelvorin::shell::gtk {

class GtkRuntime;

class GtkWindowBackend final : public detail::WindowBackend,
                               public std::enable_shared_from_this<GtkWindowBackend> {
 public:
  // Builds the window and starts loading its start page. With `related`, the web view is
  // made for a page's new-window request and shares that view's web process; it is shown
  // once WebKit says it is ready. UI thread.
  static std::expected<std::shared_ptr<GtkWindowBackend>, Error> create(
      GtkRuntime& runtime, const detail::WindowRequest& request, WebKitWebView* related);
  // The window of a page's new-window request: registered under its label first, nothing
  // when that label is taken, then built like `create` with `related`. UI thread.
  static std::shared_ptr<GtkWindowBackend> create_registered(GtkRuntime& runtime,
                                                             detail::WindowRequest request,
                                                             WebKitWebView* related);
  ~GtkWindowBackend() override;

  std::expected<void, Error> focus() override;
  std::expected<void, Error> navigate(const url::Url& url) override;
  std::expected<void, Error> reload() override;
  std::expected<void, Error> eval(const std::string& script) override;
  std::expected<url::Url, Error> url() override;
  std::expected<void, Error> minimize() override;
  std::expected<void, Error> toggle_maximize() override;
  std::expected<bool, Error> is_maximized() override;
  std::expected<void, Error> close() override;
  std::expected<void, Error> start_dragging() override;

  WebKitWebView* web_view() const { return m_view.get(); }

 private:
  GtkWindowBackend(GtkRuntime& runtime, detail::WindowRequest request);
  // A backend whose last reference may go on any thread: the GTK objects are released on
  // the UI thread all the same.
  static std::shared_ptr<GtkWindowBackend> make(GtkRuntime& runtime,
                                                detail::WindowRequest request);

  void build(WebKitWebView* related);
  // Runs `body` unless the window has closed, which answers an error instead.
  template <class F>
  auto when_alive(F&& body) -> std::expected<decltype(body()), Error> {
    if (m_destroyed) return std::unexpected(Error("the window has closed"));
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      return {};
    } else {
      return body();
    }
  }
  void deliver_window_event(run_event::WindowEvent event);

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                        gpointer self);
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean on_touch(GtkWidget* widget, GdkEvent* event, gpointer self);
  void tell_user_input();
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean on_focus_change(GtkWidget* widget, GdkEventFocus* event, gpointer self);

  detail::RuntimeHost& m_host;
  GtkRuntime& m_runtime;
  detail::WindowRequest m_request;
  GObjectPtr<GtkWindow> m_window;
  GObjectPtr<WebKitWebView> m_view;
  // After the view: it lets go of the view's signals before the view goes.
  std::unique_ptr<BridgeTransport> m_bridge;
  std::unique_ptr<NewWindowRequests> m_new_windows;
  std::unique_ptr<NavigationSignals> m_navigation;
  bool m_destroyed = false;

  std::optional<PointerPress> m_last_press;
  LogicalSize m_size;
  LogicalPosition m_position;
};

}  // namespace kelvorin::shell::gtk

#pragma once

// One GTK window holding one web view, and the signals that connect them to the
// application: page loads, navigation and new-window decisions, window events.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "window_shell/detail/runtime.h"
#include "window_shell/gtk/bridge_transport.h"
#include "window_shell/gtk/gobject_ptr.h"
#include "window_shell/gtk/own_window_opens.h"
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
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                        gpointer self);
  static void on_ready_to_show(WebKitWebView* view, gpointer self);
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

  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* failing_uri,
                                 GError* error, gpointer self);
  static gboolean on_load_failed_with_tls_errors(WebKitWebView* view, gchar* failing_uri,
                                                 GTlsCertificate* certificate,
                                                 GTlsCertificateFlags errors, gpointer self);
  static gboolean on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                  gpointer self);

  NewWindowAnswer ask_new_window(WebKitNavigationAction* action) const;
  GtkWidget* open_new_window(const NewWindowAnswer& answer, const char* uri);

  detail::RuntimeHost& m_host;
  GtkRuntime& m_runtime;
  detail::WindowRequest m_request;
  GObjectPtr<GtkWindow> m_window;
  GObjectPtr<WebKitWebView> m_view;
  // After the view: it lets go of the view's signals before the view goes.
  std::unique_ptr<BridgeTransport> m_bridge;
  std::unique_ptr<OwnWindowOpens> m_own_opens;
  bool m_destroyed = false;

  std::optional<PointerPress> m_last_press;
  LogicalSize m_size;
  LogicalPosition m_position;
  // A new-window request that decide-policy already answered, for the create signal that
  // follows it.
  std::optional<std::pair<std::string, NewWindowAnswer>> m_decided_new_window;
  // Origins of refused hosts whose sign-in request was cancelled while the main frame's
  // load was provisional, newest last, until that load fails on one of them. Bounded: a
  // frame's or a resource's cancelled request fails no load of the view, so its entry only
  // ages out, with the load it came during.
  static constexpr std::size_t MAX_CANCELLED_SIGN_INS = 32;
  std::deque<std::string> m_cancelled_sign_ins;
  // Between the main frame's load-started (or redirect) and its commit or end.
  bool m_main_frame_provisional = false;
};

}  // namespace kelvorin::shell::gtk

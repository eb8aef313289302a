#include "window_shell/gtk/gtk_window_backend.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "window_shell/gtk/gtk_downloads.h"
#include "window_shell/gtk/gtk_permissions.h"
#include "window_shell/gtk/gtk_runtime.h"
#include "window_shell/gtk/load_failure.h"
#include "window_shell/gtk/page_replacement.h"
#include "window_shell/gtk/ui_guard.h"
#include "window_shell/gtk/user_script.h"
#include "window_shell/gtk/window_move.h"

namespace kelvorin::shell::gtk {

namespace {

std::string css_color(const Color& color) {
  char text[64];
  std::snprintf(text, sizeof text, "rgba(%u,%u,%u,%.4f)", color.red, color.green, color.blue,
                color.alpha / 255.0);
  return text;
}

GdkRGBA gdk_color(const Color& color) {
  return {color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
}

std::string next_popup_label(const std::string& opener) {
  static std::atomic<unsigned> counter{0};
  return opener + "/popup-" + std::to_string(++counter);
}

}  // namespace

GtkWindowBackend::GtkWindowBackend(GtkRuntime& runtime, detail::WindowRequest request)
    : m_host(runtime.host()), m_runtime(runtime), m_request(std::move(request)) {}

std::shared_ptr<GtkWindowBackend> GtkWindowBackend::make(GtkRuntime& runtime,
                                                         detail::WindowRequest request) {
  return std::shared_ptr<GtkWindowBackend>(new GtkWindowBackend(runtime, std::move(request)),
                                           [&runtime](GtkWindowBackend* backend) {
                                             if (runtime.is_ui_thread()) {
                                               delete backend;
                                             } else {
                                               runtime.post([backend] { delete backend; });
                                             }
                                           });
}

std::expected<std::shared_ptr<GtkWindowBackend>, Error> GtkWindowBackend::create(
    GtkRuntime& runtime, const detail::WindowRequest& request, WebKitWebView* related) {
  auto backend = make(runtime, request);
  backend->build(related);
  return backend;
}

void GtkWindowBackend::build(WebKitWebView* related) {
  const WindowSettings& settings = m_request.settings;

  // Every view has a content manager of its own, a related one too: the bridge tells the
  // calling web view by the manager whose handler the call reaches.
  auto manager = adopt(webkit_user_content_manager_new());
  m_bridge = std::make_unique<BridgeTransport>(m_host, manager.get(), settings.label);
  m_own_opens = std::make_unique<OwnWindowOpens>(manager.get());
  for (const auto& script : m_request.page_scripts) add_top_frame_script(manager.get(), script);
  for (const auto& script : settings.initialization_scripts) {
    add_top_frame_script(manager.get(), script);
  }
  if (related != nullptr) {
    m_view = adopt_sink(WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
        webkit_web_view_get_settings(related), "user-content-manager", manager.get(), nullptr)));
  } else {
    m_view = adopt_sink(
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_runtime.web_context(),
                                     "user-content-manager", manager.get(), nullptr)));
    // A page script's window.open (from a timer, after an await) must reach the new-window
    // handler; by default WebKit drops it without asking anyone unless a click led to it.
    webkit_settings_set_javascript_can_open_windows_automatically(
        webkit_web_view_get_settings(m_view.get()), TRUE);
    if (settings.hardware_acceleration == HardwareAcceleration::Never) {
      webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(m_view.get()),
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
  }
  m_bridge->connect(m_view.get());

  m_window = adopt_sink(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  GtkWindow* window = m_window.get();
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(settings.inner_size.width),
                              static_cast<int>(settings.inner_size.height));
  m_size = settings.inner_size;
  if (settings.min_inner_size) {
    // The minimum belongs to the content, not to the window: geometry hints would count
    // the title bar and shadow that GTK draws itself where the compositor leaves the
    // decorations to the client, and a menu bar above the web view.
    gtk_widget_set_size_request(GTK_WIDGET(m_view.get()),
                                static_cast<int>(settings.min_inner_size->width),
                                static_cast<int>(settings.min_inner_size->height));
  }
  if (settings.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (settings.background_color) {
    GdkRGBA rgba = gdk_color(*settings.background_color);
    webkit_web_view_set_background_color(m_view.get(), &rgba);
    auto provider = adopt(gtk_css_provider_new());
    const std::string css =
        "window { background-color: " + css_color(*settings.background_color) + "; }";
    gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }

  // A box leaves room above the web view for a menu bar, which adds to the window's size
  // (the menu bars grow the window by their height).
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(m_view.get()), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  m_runtime.menu_bars().attach(window, GTK_BOX(box), m_view.get());

  g_signal_connect(m_view.get(), "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(m_view.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
  watch_downloads(m_view.get(), settings.on_refused_download);  // after the window's own
  g_signal_connect(m_view.get(), "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(m_view.get(), "load-failed-with-tls-errors",
                   G_CALLBACK(on_load_failed_with_tls_errors), this);
  g_signal_connect(m_view.get(), "authenticate", G_CALLBACK(on_authenticate), this);
  g_signal_connect(m_view.get(), "create", G_CALLBACK(on_create), this);
  g_signal_connect(m_view.get(), "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(m_view.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   this);
  g_signal_connect(m_view.get(), "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(m_view.get(), "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(m_view.get(), "touch-event", G_CALLBACK(on_touch), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_change), this);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_change), this);

  if (related != nullptr) {
    // WebKit loads the request itself and says when the view may be shown.
    g_signal_connect(m_view.get(), "ready-to-show", G_CALLBACK(on_ready_to_show), this);
    return;
  }
  webkit_web_view_load_uri(m_view.get(), std::string(m_request.start_url.href()).c_str());
  gtk_window_set_focus_on_map(window, settings.focused);
  gtk_widget_show_all(GTK_WIDGET(window));
  if (settings.focused) {
    gtk_window_present(window);
    gtk_widget_grab_focus(GTK_WIDGET(m_view.get()));
  }
}

GtkWindowBackend::~GtkWindowBackend() {
  if (m_view) g_signal_handlers_disconnect_by_data(m_view.get(), this);
  if (m_window) {
    g_signal_handlers_disconnect_by_data(m_window.get(), this);
    if (!m_destroyed) gtk_widget_destroy(GTK_WIDGET(m_window.get()));
  }
}

std::expected<void, Error> GtkWindowBackend::focus() {
  return when_alive([this] {
    // The desktop raises the window only for the token of the launch or request being
    // handled; without one, GTK's own request is all there is (enough for X11).
    if (const auto token = m_host.take_activation_token()) {
      gtk_window_set_startup_id(m_window.get(), token->c_str());
    }
    gtk_window_present(m_window.get());
    gtk_widget_grab_focus(GTK_WIDGET(m_view.get()));
  });
}

std::expected<void, Error> GtkWindowBackend::navigate(const url::Url& url) {
  return when_alive([&] {
    if (m_request.settings.leave_start_page_by_replacing &&
        shows_page(m_view.get(), m_request.start_url)) {
      replace_current_page(m_view.get(), url);
      return;
    }
    webkit_web_view_load_uri(m_view.get(), std::string(url.href()).c_str());
  });
}

std::expected<void, Error> GtkWindowBackend::reload() {
  return when_alive([this] { webkit_web_view_reload(m_view.get()); });
}

std::expected<void, Error> GtkWindowBackend::eval(const std::string& script) {
  return when_alive([&] {
    webkit_web_view_evaluate_javascript(m_view.get(), script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

std::expected<url::Url, Error> GtkWindowBackend::url() {
  auto parsed = when_alive([this] {
    const char* uri = webkit_web_view_get_uri(m_view.get());
    return url::Url::parse(uri != nullptr ? uri : "");
  });
  if (!parsed) return std::unexpected(parsed.error());
  if (!*parsed) return std::unexpected(Error("the web view shows no URL"));
  return **parsed;
}

std::expected<void, Error> GtkWindowBackend::minimize() {
  return when_alive([this] { gtk_window_iconify(m_window.get()); });
}

std::expected<void, Error> GtkWindowBackend::toggle_maximize() {
  return when_alive([this] {
    if (gtk_window_is_maximized(m_window.get())) {
      gtk_window_unmaximize(m_window.get());
    } else {
      gtk_window_maximize(m_window.get());
    }
  });
}

std::expected<bool, Error> GtkWindowBackend::is_maximized() {
  return when_alive([this] { return gtk_window_is_maximized(m_window.get()) != FALSE; });
}

std::expected<void, Error> GtkWindowBackend::close() {
  return when_alive([this] { gtk_widget_destroy(GTK_WIDGET(m_window.get())); });
}

std::expected<void, Error> GtkWindowBackend::start_dragging() {
  if (!m_destroyed && !m_last_press) return std::unexpected(Error("no button press to drag from"));
  auto started = when_alive([this] {
    return begin_move_from_press(m_window.get(), *m_last_press);
  });
  if (!started) return std::unexpected(started.error());
  return *started;
}

void GtkWindowBackend::deliver_window_event(run_event::WindowEvent event) {
  event.label = m_request.settings.label;
  m_host.deliver(event);
}

// --- signals ---

void GtkWindowBackend::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  // A sign-in cancelled during an earlier load was not this load's.
  auto* loading = static_cast<GtkWindowBackend*>(self);
  if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_COMMITTED) {
    loading->m_cancelled_sign_ins.clear();
  }
  loading->m_main_frame_provisional =
      event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED;
  if (event == WEBKIT_LOAD_COMMITTED) loading->m_own_opens->forget();
  if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
  guard_ui([&] {
    auto* backend = static_cast<GtkWindowBackend*>(self);
    const char* uri = webkit_web_view_get_uri(view);
    auto url = url::Url::parse(uri != nullptr ? uri : "");
    if (!url) return;
    backend->m_host.page_load(
        backend->m_request.settings.label,
        PageLoadEvent{
            *url, event == WEBKIT_LOAD_STARTED ? PageLoadKind::Started : PageLoadKind::Finished});
  });
}

namespace {

// A click or a form the user submitted, in the page or in any frame. A script's
// `a.click()` comes without the gesture; a redirect is the server's choice, not the user's.
bool is_click(WebKitNavigationAction* action) {
  const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
  return webkit_navigation_action_is_user_gesture(action) &&
         !webkit_navigation_action_is_redirect(action) &&
         (type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
          type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED);
}

// Takes `origin` over.
std::string origin_text(WebKitSecurityOrigin* origin) {
  gchar* text = webkit_security_origin_to_string(origin);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  webkit_security_origin_unref(origin);
  return result;
}

std::string origin_of(const char* uri) {
  return origin_text(webkit_security_origin_new_for_uri(uri != nullptr ? uri : ""));
}

}  // namespace

NewWindowAnswer GtkWindowBackend::ask_new_window(WebKitNavigationAction* action) const {
  const auto& handler = m_request.settings.on_new_window;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // window.open() without an address comes with an empty one: no URL, so it is denied
  // without asking, and the page stays (the handler would load the blank page over it).
  auto url = url::Url::parse(uri != nullptr ? uri : "");
  if (!handler || !url) return NewWindowAnswer::deny();
  NewWindowFeatures features;
  features.clicked = webkit_navigation_action_is_user_gesture(action) != 0;
  features.main_frame = m_own_opens->take(uri != nullptr ? uri : "");
  return handler(*url, features);
}

gboolean GtkWindowBackend::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer self) {
  return guard_ui<gboolean>(FALSE, [&]() -> gboolean {
    auto* backend = static_cast<GtkWindowBackend*>(self);
    const WindowSettings& settings = backend->m_request.settings;
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      // Only here does the engine say whether a navigation is the main frame's own.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* uri =
          webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      if (decide_navigation_response(
              settings, uri != nullptr ? uri : "",
              webkit_response_policy_decision_is_main_frame_main_resource(response) != 0)) {
        return FALSE;  // shown, unless the downloads' handler after this one refuses it
      }
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // Copied first: the request's next webkit_uri_request_get_uri frees the text this one
      // gave, and ask_new_window makes that call.
      std::string target(uri != nullptr ? uri : "");
      NewWindowAnswer answer = backend->ask_new_window(action);
      if (answer.kind == NewWindowAnswer::Kind::Deny) {
        webkit_policy_decision_ignore(decision);
      } else {
        backend->m_decided_new_window.emplace(std::move(target), std::move(answer));
        webkit_policy_decision_use(decision);
      }
      return TRUE;
    }
    // The decision does not say which frame a navigation is for. A refused one that no
    // click started goes ahead until its response (the main frame's own is stopped and
    // handed on there) or its failure (load-failed comes for the main frame only).
    if (decide_navigation_start(settings, uri != nullptr ? uri : "", is_click(action)) ==
        NavigationStart::Refuse) {
      webkit_policy_decision_ignore(decision);
    } else {
      webkit_policy_decision_use(decision);
    }
    return TRUE;
  });
}

gboolean GtkWindowBackend::on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                           gpointer self) {
  if (webkit_authentication_request_is_for_proxy(request)) return FALSE;
  return guard_ui<gboolean>(FALSE, [&]() -> gboolean {
    auto* backend = static_cast<GtkWindowBackend*>(self);
    const auto& filter = backend->m_request.settings.navigation_filter;
    // The request hands its origin over (transfer full).
    const std::string origin =
        origin_text(webkit_authentication_request_get_security_origin(request));
    // The policy judges scheme and host, which the origin carries.
    const auto url = url::Url::parse(origin + "/");
    if (!filter || (url && filter(*url))) return FALSE;  // the engine asks the user
    // A refused host's sign-in is nobody's business in this window; whose request it was
    // shows when the main frame's load fails on it. The request does not say which frame
    // asked, and the view's address stays the shown page's until a load commits: only a
    // sign-in that comes while the main frame's own load is under way may be its own. A
    // frame's, remembered, would make a later navigation of the window to that host,
    // superseded before the host answered, look refused by the host.
    if (backend->m_main_frame_provisional) {
      auto& cancelled = backend->m_cancelled_sign_ins;
      if (cancelled.size() == MAX_CANCELLED_SIGN_INS) cancelled.pop_front();
      cancelled.push_back(origin);
    }
    webkit_authentication_request_cancel(request);
    return TRUE;
  });
}

gboolean GtkWindowBackend::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri,
                                          GError* error, gpointer self) {
  return guard_ui<gboolean>(FALSE, [&]() -> gboolean {
    auto* backend = static_cast<GtkWindowBackend*>(self);
    const char* uri = failing_uri != nullptr ? failing_uri : "";
    auto& cancelled = backend->m_cancelled_sign_ins;
    const auto sign_in = std::ranges::find(cancelled, origin_of(uri));
    const bool was_sign_in = sign_in != cancelled.end();
    if (was_sign_in) cancelled.erase(sign_in);
    // TRUE keeps the engine's error page from covering the page or the handler's work.
    return decide_load_failure(backend->m_request.settings, uri,
                               load_failure_cause(error, was_sign_in),
                               error != nullptr ? error->message : "")
               ? TRUE
               : FALSE;
  });
}

gboolean GtkWindowBackend::on_load_failed_with_tls_errors(WebKitWebView*, gchar* failing_uri,
                                                          GTlsCertificate*,
                                                          GTlsCertificateFlags errors,
                                                          gpointer self) {
  return guard_ui<gboolean>(FALSE, [&]() -> gboolean {
    auto* backend = static_cast<GtkWindowBackend*>(self);
    const WindowSettings& settings = backend->m_request.settings;
    // Without a handler the engine goes on to load-failed and its own error page. The
    // certificate is never let through: the engine's policy fails the load either way.
    if (!settings.on_load_failed) return FALSE;
    // TRUE: handled here, and no load-failed follows.
    return decide_load_failure(settings, failing_uri != nullptr ? failing_uri : "",
                               LoadFailureCause::NoPage, tls_failure_reason(errors))
               ? TRUE
               : FALSE;
  });
}

GtkWidget* GtkWindowBackend::on_create(WebKitWebView*, WebKitNavigationAction* action,
                                       gpointer self) {
  return guard_ui<GtkWidget*>(nullptr, [&]() -> GtkWidget* {
    auto* backend = static_cast<GtkWindowBackend*>(self);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::optional<NewWindowAnswer> answer;
    if (backend->m_decided_new_window && backend->m_decided_new_window->first == uri) {
      answer = std::move(backend->m_decided_new_window->second);
    }
    backend->m_decided_new_window.reset();
    if (!answer) answer = backend->ask_new_window(action);
    if (answer->kind == NewWindowAnswer::Kind::Deny) return nullptr;
    return backend->open_new_window(*answer, uri);
  });
}

GtkWidget* GtkWindowBackend::open_new_window(const NewWindowAnswer& answer, const char* uri) {
  detail::WindowRequest request{answer.settings ? *answer.settings : WindowSettings{},
                                m_request.start_url, m_host.plugin_page_scripts()};
  if (request.settings.label.empty())
    request.settings.label = next_popup_label(m_request.settings.label);
  if (auto url = url::Url::parse(uri != nullptr ? uri : "")) request.start_url = *url;
  auto backend = make(m_runtime, std::move(request));
  if (!m_host.register_window(backend->m_request.settings.label, backend)) return nullptr;
  backend->build(m_view.get());
  return GTK_WIDGET(backend->m_view.get());
}

gboolean GtkWindowBackend::on_permission_request(WebKitWebView* view,
                                                 WebKitPermissionRequest* request, gpointer self) {
  guard_ui([&] {
    answer_permission_request(
        view, request, static_cast<GtkWindowBackend*>(self)->m_request.settings.on_permission);
  });
  return TRUE;
}

void GtkWindowBackend::on_ready_to_show(WebKitWebView*, gpointer self) {
  guard_ui([&] {
    auto* backend = static_cast<GtkWindowBackend*>(self);
    gtk_widget_show_all(GTK_WIDGET(backend->m_window.get()));
    gtk_window_present(backend->m_window.get());
  });
}

void GtkWindowBackend::on_web_process_terminated(WebKitWebView*,
                                                 WebKitWebProcessTerminationReason reason,
                                                 gpointer self) {
  guard_ui([&] {
    auto* backend = static_cast<GtkWindowBackend*>(self);
    // The handler may close the window; the registry may hold the last reference.
    auto keep = backend->weak_from_this().lock();
    backend->m_host.deliver(run_event::WebViewEvent{
        backend->m_request.settings.label, run_event::WebViewEventKind::ProcessTerminated});
    const auto& handler = backend->m_request.settings.on_web_process_end;
    if (!handler || backend->m_destroyed) return;
    switch (reason) {
      case WEBKIT_WEB_PROCESS_CRASHED:
        handler(WebProcessEnd::Crashed);
        break;
      case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        handler(WebProcessEnd::ExceededMemoryLimit);
        break;
      case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        handler(WebProcessEnd::TerminatedByTheShell);
        break;
    }
  });
}

gboolean GtkWindowBackend::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  if (event->type == GDK_BUTTON_PRESS) {
    auto* backend = static_cast<GtkWindowBackend*>(self);
    backend->m_last_press =
        PointerPress{event->button, event->x_root, event->y_root, event->time};
    backend->tell_user_input();
  }
  return FALSE;
}

gboolean GtkWindowBackend::on_key_press(GtkWidget*, GdkEventKey*, gpointer self) {
  static_cast<GtkWindowBackend*>(self)->tell_user_input();
  return FALSE;
}

// WebKit takes touches itself: a tap reaches the page without a button press.
gboolean GtkWindowBackend::on_touch(GtkWidget*, GdkEvent* event, gpointer self) {
  if (event->type == GDK_TOUCH_BEGIN) static_cast<GtkWindowBackend*>(self)->tell_user_input();
  return FALSE;
}

// Runs before the view's own handler: the press is known before the page can act on it.
void GtkWindowBackend::tell_user_input() {
  guard_ui([this] {
    if (const auto& handler = m_request.settings.on_user_input) handler();
  });
}

gboolean GtkWindowBackend::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  guard_ui([&] {
    static_cast<GtkWindowBackend*>(self)->deliver_window_event(
        {.kind = run_event::WindowEventKind::CloseRequested});
  });
  return FALSE;
}

void GtkWindowBackend::on_destroy(GtkWidget*, gpointer self) {
  guard_ui([&] {
    auto* backend = static_cast<GtkWindowBackend*>(self);
    if (backend->m_destroyed) return;
    backend->m_destroyed = true;
    // The registry may hold the last reference: keep this alive until the handler ends.
    auto keep = backend->weak_from_this().lock();
    backend->m_host.window_destroyed(backend->m_request.settings.label);
  });
}

gboolean GtkWindowBackend::on_configure(GtkWidget* widget, GdkEventConfigure* event,
                                        gpointer self) {
  guard_ui([&] {
    auto* backend = static_cast<GtkWindowBackend*>(self);
    gint width = 0;
    gint height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    LogicalSize size{static_cast<double>(width), static_cast<double>(height)};
    LogicalPosition position{static_cast<double>(event->x), static_cast<double>(event->y)};
    if (size != backend->m_size) {
      backend->m_size = size;
      backend->deliver_window_event({.kind = run_event::WindowEventKind::Resized, .size = size});
    }
    if (position != backend->m_position) {
      backend->m_position = position;
      backend->deliver_window_event(
          {.kind = run_event::WindowEventKind::Moved, .position = position});
    }
  });
  return FALSE;
}

gboolean GtkWindowBackend::on_focus_change(GtkWidget*, GdkEventFocus* event, gpointer self) {
  guard_ui([&] {
    static_cast<GtkWindowBackend*>(self)->deliver_window_event(
        {.kind = run_event::WindowEventKind::Focused, .focused = event->in != FALSE});
  });
  return FALSE;
}

}  // namespace kelvorin::shell::gtk

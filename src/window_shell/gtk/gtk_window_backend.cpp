/*
 * Builds and drives one GTK toplevel window that holds a WebKit web view, and turns GTK and WebKit
 * signals into calls on the runtime host. Backends come from make, whose deleter always runs the
 * final delete on the UI thread. After make, build wires a content manager, bridge, scripts,
 * styling, the menu-bar box and the signal handlers, then either loads the start URL or leaves
 * showing to WebKit for related views. Public operations go through when_alive, so once the
 * destroy signal sets m_destroyed they answer an error instead of touching GTK. Static handlers
 * find the backend through their user-data pointer, run their work inside guard_ui, and report
 * events tagged with the window's label.
 */
#include "window_shell/gtk/gtk_window_backend.h"

#include <cstdio>

#include "window_shell/gtk/gtk_downloads.h"
#include "window_shell/gtk/gtk_permissions.h"
#include "window_shell/gtk/gtk_runtime.h"
#include "window_shell/gtk/page_replacement.h"
#include "window_shell/gtk/ui_guard.h"
#include "window_shell/gtk/user_script.h"
#include "window_shell/gtk/window_move.h"

namespace kelvorin::shell::gtk {

namespace {

// Writes the channels as a CSS rgba() colour with alpha scaled to 0..1 at four decimals, so an
// alpha of 128 becomes 128 / 255 = 0.5020.
std::string css_color(const Color& color) {
  char text[64];
  std::snprintf(text, sizeof text, "rgba(%u,%u,%u,%.4f)", color.red, color.green, color.blue,
                color.alpha / 255.0);
  return text;
}

// Divides each channel by 255 into GdkRGBA's 0..1 doubles, so a red of 51 becomes 0.2.
GdkRGBA gdk_color(const Color& color) {
  return {color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
}

}  // namespace

// Only stores its arguments and touches no GTK object; build does the GTK work, after make has
// wrapped the backend in its shared_ptr.
GtkWindowBackend::GtkWindowBackend(GtkRuntime& runtime, detail::WindowRequest request)
    : m_host(runtime.host()), m_runtime(runtime), m_request(std::move(request)) {}

std::shared_ptr<GtkWindowBackend> GtkWindowBackend::make(GtkRuntime& runtime,
                                                         detail::WindowRequest request) {
  // The deleter holds the runtime by reference, so the runtime must outlive every reference to a
  // backend. When the last reference drops on another thread, the delete is posted, so the
  // destructor's GTK calls still run on the UI thread.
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
  // This path does not register with the host and always returns a backend; it never returns an
  // error.
  auto backend = make(runtime, request);
  backend->build(related);
  return backend;
}

std::shared_ptr<GtkWindowBackend> GtkWindowBackend::create_registered(GtkRuntime& runtime,
                                                                      detail::WindowRequest request,
                                                                      WebKitWebView* related) {
  auto backend = make(runtime, std::move(request));
  // Registration comes before build, so a refused label returns nullptr before any view or window
  // exists. The backend is then dropped, and its destructor finds m_view and m_window empty.
  if (!runtime.host().register_window(backend->m_request.settings.label, backend)) return nullptr;
  backend->build(related);
  return backend;
}

void GtkWindowBackend::build(WebKitWebView* related) {
  const WindowSettings& settings = m_request.settings;

  // Every view has a content manager of its own, a related one too: the bridge tells the
  // calling web view by the manager whose handler the call reaches.
  auto manager = adopt(webkit_user_content_manager_new());
  // The bridge and the new-window helper get the manager before any view exists, because the view
  // is created with this manager already attached.
  m_bridge = std::make_unique<BridgeTransport>(m_host, manager.get(), settings.label);
  m_new_windows = std::make_unique<NewWindowRequests>(m_runtime, m_request, manager.get());
  // Scripts go into the manager before the view is created, so they are in place for the first
  // page the view loads.
  for (const auto& script : m_request.page_scripts) add_top_frame_script(manager.get(), script);
  for (const auto& script : settings.initialization_scripts) {
    add_top_frame_script(manager.get(), script);
  }
  // A related view takes the opener's settings object, and so its script and acceleration choices.
  // It is given no web-context, because it shares the one its related view uses.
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
    // Only Never changes the policy; any other value leaves WebKit's default in place.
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
  // Seeding m_size with the requested size means a first configure-event that reports that same
  // size delivers no Resized event.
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
  // The colour goes both to the view and, through CSS, to the window, so the window behind the
  // view matches the page background.
  if (settings.background_color) {
    GdkRGBA rgba = gdk_color(*settings.background_color);
    webkit_web_view_set_background_color(m_view.get(), &rgba);
    auto provider = adopt(gtk_css_provider_new());
    const std::string css =
        "window { background-color: " + css_color(*settings.background_color) + "; }";
    // A null GError means a CSS parse failure is silently ignored.
    gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }

  // A box leaves room above the web view for a menu bar, which adds to the window's size
  // (the menu bars grow the window by their height).
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The view is packed at the end, which leaves the start of the box for a menu bar that attach
  // may add above it.
  gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(m_view.get()), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  m_runtime.menu_bars().attach(window, GTK_BOX(box), m_view.get());

  // Both roads see a load's change before the page-load handlers do.
  m_navigation = std::make_unique<NavigationSignals>(m_view.get(), settings);
  m_new_windows->connect(m_view.get());
  g_signal_connect(m_view.get(), "load-changed", G_CALLBACK(on_load_changed), this);
  watch_downloads(m_view.get(), settings.on_refused_download);  // after the window's own
  // The handler always claims the request, so WebKit's default answer is never used; the settings'
  // on_permission decides.
  g_signal_connect(m_view.get(), "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(m_view.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   this);
  // The input handlers all return FALSE, so the press, key or touch still reaches the page after
  // it is recorded.
  g_signal_connect(m_view.get(), "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(m_view.get(), "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(m_view.get(), "touch-event", G_CALLBACK(on_touch), this);
  // on_delete returns FALSE, so GTK goes on to destroy the window after CloseRequested is
  // delivered; nothing on this path can keep the window open.
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  // The destroy handler is what sets m_destroyed, which every later public call checks.
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
  // One handler serves both directions; it reads the event's in flag.
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_change), this);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_change), this);

  // A related view neither loads a URL nor is shown here.
  if (related != nullptr) {
    // WebKit loads the request itself and says when the view may be shown.
    m_new_windows->show_when_ready(window);
    return;
  }
  webkit_web_view_load_uri(m_view.get(), std::string(m_request.start_url.href()).c_str());
  // When focused is false, the window does not take focus as it is mapped, so showing it leaves
  // focus where it was.
  gtk_window_set_focus_on_map(window, settings.focused);
  gtk_widget_show_all(GTK_WIDGET(window));
  if (settings.focused) {
    // Presenting raises the window, and focusing the view makes keystrokes reach the page rather
    // than the window.
    gtk_window_present(window);
    gtk_widget_grab_focus(GTK_WIDGET(m_view.get()));
  }
}

// Handlers connected with this as data are cut first, so nothing that gtk_widget_destroy emits,
// such as destroy, calls back into a backend being torn down.
GtkWindowBackend::~GtkWindowBackend() {
  // Their handlers go before the window does, as the window's own do.
  m_navigation.reset();
  m_new_windows.reset();
  if (m_view) g_signal_handlers_disconnect_by_data(m_view.get(), this);
  if (m_window) {
    g_signal_handlers_disconnect_by_data(m_window.get(), this);
    // m_destroyed means GTK has already destroyed the window, for example after the user closed
    // it, so it is not destroyed twice.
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
  // Capturing by reference is fine because when_alive runs the body before returning.
  return when_alive([&] {
    // The replacement happens only while the view still shows the start URL; every other case
    // falls through to a plain load.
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
    // No cancellable and no callback are passed, so the script's result and any error are dropped;
    // success only means the script was handed to WebKit.
    webkit_web_view_evaluate_javascript(m_view.get(), script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

std::expected<url::Url, Error> GtkWindowBackend::url() {
  // A null URI is parsed as the empty string. A closed window answers its own error, and any URI
  // that fails to parse answers "the web view shows no URL".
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
  // Checking m_destroyed first means a closed window reports that it has closed, not that no press
  // was seen. The press comes from on_button_press, and its root coordinates and time feed the
  // move.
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
  // Only the start and the finish of a load are reported; the other load events return at once,
  // and a URI that does not parse reports nothing.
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

gboolean GtkWindowBackend::on_permission_request(WebKitWebView* view,
                                                 WebKitPermissionRequest* request, gpointer self) {
  guard_ui([&] {
    answer_permission_request(
        view, request, static_cast<GtkWindowBackend*>(self)->m_request.settings.on_permission);
  });
  return TRUE;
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
    // ProcessTerminated is delivered even when no handler is set. The handler is skipped if the
    // window closed, possibly during that delivery, and a reason outside the three cases calls
    // nothing.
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
  // Only a single press is recorded; the double- and triple-press events GTK adds for a
  // multi-click leave the first press of the series in m_last_press.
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
  // Only a touch's beginning counts as input; its updates and end are ignored.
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
    // The flag makes a repeated destroy signal a no-op, so window_destroyed reaches the host once
    // per window.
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
    // The size comes from gtk_window_get_size, not from the event, while the position comes from
    // the event's x and y.
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    LogicalSize size{static_cast<double>(width), static_cast<double>(height)};
    LogicalPosition position{static_cast<double>(event->x), static_cast<double>(event->y)};
    // Each value is compared with the last one reported, so a configure-event that only moves the
    // window, say from (0,0) to (40,30) at an unchanged size, delivers Moved alone.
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

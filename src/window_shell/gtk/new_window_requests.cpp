/*
 * Handles one web view's requests for new windows. A new-window decision asks the window's handler
 * and either refuses the request or keeps the answer under the target address. The create signal
 * that follows reuses that answer when the address matches, and asks afresh otherwise. An allowed
 * request opens a registered window backend around a view related to this one. A main-frame commit
 * empties the list of addresses the top document named, and ready-to-show shows the window passed
 * to show_when_ready.
 */
#include "window_shell/gtk/new_window_requests.h"

#include <atomic>

#include "window_shell/gtk/gtk_runtime.h"
#include "window_shell/gtk/gtk_window_backend.h"
#include "window_shell/gtk/ui_guard.h"
#include "window_shell/gtk/user_click.h"

namespace kelvorin::shell::gtk {

namespace {

// The counter is shared by every opener in the process, so opener "main" gets "main/popup-1" and a
// later popup from any window gets the next number.
std::string next_popup_label(const std::string& opener) {
  static std::atomic<unsigned> counter{0};
  return opener + "/popup-" + std::to_string(++counter);
}

}  // namespace

NewWindowRequests::NewWindowRequests(GtkRuntime& runtime, const detail::WindowRequest& opener,
                                     WebKitUserContentManager* manager)
    : m_runtime(runtime), m_host(runtime.host()), m_opener(opener), m_own_opens(manager) {}

// m_view is set only by connect, so an instance that was never connected has no handlers to
// remove.
NewWindowRequests::~NewWindowRequests() {
  if (m_view != nullptr) g_signal_handlers_disconnect_by_data(m_view, this);
}

void NewWindowRequests::connect(WebKitWebView* view) {
  m_view = view;
  g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(m_view, "create", G_CALLBACK(on_create), this);
}

void NewWindowRequests::show_when_ready(GtkWindow* window) {
  m_window_to_show = window;
  g_signal_connect(m_view, "ready-to-show", G_CALLBACK(on_ready_to_show), this);
}

// Addresses the old top document named but never opened must not mark a new document's requests as
// its own.
void NewWindowRequests::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<NewWindowRequests*>(self)->m_own_opens.forget();
}

// take consumes the named address, so asking a second time for the same request reports main_frame
// false unless the page named that address twice.
NewWindowAnswer NewWindowRequests::ask_new_window(WebKitNavigationAction* action) {
  const auto& handler = m_opener.settings.on_new_window;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // window.open() without an address comes with an empty one: no URL, so it is denied
  // without asking, and the page stays (the handler would load the blank page over it).
  auto url = url::Url::parse(uri != nullptr ? uri : "");
  if (!handler || !url) return NewWindowAnswer::deny();
  NewWindowFeatures features;
  features.clicked = is_clicked_new_window(action);
  features.main_frame = m_own_opens.take(uri != nullptr ? uri : "");
  return handler(*url, features);
}

gboolean NewWindowRequests::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type, gpointer self) {
  // Navigations and responses are the navigation signals' road, the handler before this one.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  return guard_ui<gboolean>(FALSE, [&]() -> gboolean {
    auto* requests = static_cast<NewWindowRequests*>(self);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Copied first: the request's next webkit_uri_request_get_uri frees the text this one
    // gave, and ask_new_window makes that call.
    std::string target(uri != nullptr ? uri : "");
    // When this answer is kept, create does not call ask_new_window again, so the named address is
    // taken only once.
    NewWindowAnswer answer = requests->ask_new_window(action);
    if (answer.kind == NewWindowAnswer::Kind::Deny) {
      webkit_policy_decision_ignore(decision);
    } else {
      requests->m_decided_new_window.emplace(std::move(target), std::move(answer));
      webkit_policy_decision_use(decision);
    }
    return TRUE;
  });
}

GtkWidget* NewWindowRequests::on_create(WebKitWebView*, WebKitNavigationAction* action,
                                        gpointer self) {
  return guard_ui<GtkWidget*>(nullptr, [&]() -> GtkWidget* {
    auto* requests = static_cast<NewWindowRequests*>(self);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::optional<NewWindowAnswer> answer;
    // A kept answer serves only a create for the same address; otherwise the handler is asked
    // again.
    if (requests->m_decided_new_window && requests->m_decided_new_window->first == uri) {
      answer = std::move(requests->m_decided_new_window->second);
    }
    // Cleared in every case, so a kept answer never reaches a later, unrelated create.
    requests->m_decided_new_window.reset();
    if (!answer) answer = requests->ask_new_window(action);
    // Returning no widget tells the engine to open nothing.
    if (answer->kind == NewWindowAnswer::Kind::Deny) return nullptr;
    return requests->open_new_window(*answer, uri);
  });
}

GtkWidget* NewWindowRequests::open_new_window(const NewWindowAnswer& answer, const char* uri) {
  // Settings fall back to defaults, and the start address falls back to the opener's when the
  // requested one does not parse.
  detail::WindowRequest request{answer.settings ? *answer.settings : WindowSettings{},
                                m_opener.start_url, m_host.plugin_page_scripts()};
  if (request.settings.label.empty())
    request.settings.label = next_popup_label(m_opener.settings.label);
  if (auto url = url::Url::parse(uri != nullptr ? uri : "")) request.start_url = *url;
  // Passing m_view makes the new view related to this one; a failed creation returns no widget,
  // the same as a denial.
  auto backend = GtkWindowBackend::create_registered(m_runtime, std::move(request), m_view);
  return backend ? GTK_WIDGET(backend->web_view()) : nullptr;
}

// m_window_to_show was set by show_when_ready before this handler was connected.
void NewWindowRequests::on_ready_to_show(WebKitWebView*, gpointer self) {
  guard_ui([&] {
    GtkWindow* window = static_cast<NewWindowRequests*>(self)->m_window_to_show;
    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_window_present(window);
  });
}

}  // namespace kelvorin::shell::gtk

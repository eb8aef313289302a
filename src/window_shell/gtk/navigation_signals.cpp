#include "window_shell/gtk/navigation_signals.h"

#include <algorithm>

#include "window_shell/gtk/load_failure.h"
#include "window_shell/gtk/ui_guard.h"
#include "window_shell/gtk/user_click.h"

namespace kelvorin::shell::gtk {

namespace {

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

NavigationSignals::NavigationSignals(WebKitWebView* view, const WindowSettings& settings)
    : m_view(view), m_settings(settings) {
  g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(m_view, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(m_view, "load-failed-with-tls-errors",
                   G_CALLBACK(on_load_failed_with_tls_errors), this);
  g_signal_connect(m_view, "authenticate", G_CALLBACK(on_authenticate), this);
}

NavigationSignals::~NavigationSignals() { g_signal_handlers_disconnect_by_data(m_view, this); }

void NavigationSignals::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // An authentication request cancelled during an earlier load was not this load's.
  auto* loading = static_cast<NavigationSignals*>(self);
  if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_COMMITTED) {
    loading->m_cancelled_auth_origins.clear();
  }
  loading->m_main_frame_provisional =
      event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED;
}

gboolean NavigationSignals::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type, gpointer self) {
  // A new-window request is the popups' road, the handler after this one.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  return guard_ui<gboolean>(FALSE, [&]() -> gboolean {
    const WindowSettings& settings = static_cast<NavigationSignals*>(self)->m_settings;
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
    // The decision does not say which frame a navigation is for. A refused one that no
    // click started goes ahead until its response (the main frame's own is stopped and
    // handed on there) or its failure (load-failed comes for the main frame only).
    if (decide_navigation_start(settings, uri != nullptr ? uri : "",
                                is_clicked_navigation(action)) == NavigationStart::Refuse) {
      webkit_policy_decision_ignore(decision);
    } else {
      webkit_policy_decision_use(decision);
    }
    return TRUE;
  });
}

gboolean NavigationSignals::on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                            gpointer self) {
  if (webkit_authentication_request_is_for_proxy(request)) return FALSE;
  return guard_ui<gboolean>(FALSE, [&]() -> gboolean {
    auto* signals = static_cast<NavigationSignals*>(self);
    const auto& filter = signals->m_settings.navigation_filter;
    // The request hands its origin over (transfer full).
    const std::string origin =
        origin_text(webkit_authentication_request_get_security_origin(request));
    // The policy judges scheme and host, which the origin carries.
    const auto url = url::Url::parse(origin + "/");
    if (!filter || (url && filter(*url))) return FALSE;  // the engine asks the user
    // A refused host's authentication request is nobody's business in this window; whose
    // request it was shows when the main frame's load fails on it. The request does not say
    // which frame asked, and the view's address stays the shown page's until a load
    // commits: only a request that comes while the main frame's own load is under way may
    // be its own. A frame's, remembered, would make a later navigation of the window to
    // that host, superseded before the host answered, look refused by the host.
    if (signals->m_main_frame_provisional) {
      auto& cancelled = signals->m_cancelled_auth_origins;
      if (cancelled.size() == MAX_CANCELLED_AUTH_ORIGINS) cancelled.pop_front();
      cancelled.push_back(origin);
    }
    webkit_authentication_request_cancel(request);
    return TRUE;
  });
}

gboolean NavigationSignals::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri,
                                           GError* error, gpointer self) {
  return guard_ui<gboolean>(FALSE, [&]() -> gboolean {
    auto* signals = static_cast<NavigationSignals*>(self);
    const char* uri = failing_uri != nullptr ? failing_uri : "";
    auto& cancelled = signals->m_cancelled_auth_origins;
    const auto found = std::ranges::find(cancelled, origin_of(uri));
    const bool was_cancelled_auth = found != cancelled.end();
    if (was_cancelled_auth) cancelled.erase(found);
    // TRUE keeps the engine's error page from covering the page or the handler's work.
    return decide_load_failure(signals->m_settings, uri,
                               load_failure_cause(error, was_cancelled_auth),
                               error != nullptr ? error->message : "")
               ? TRUE
               : FALSE;
  });
}

gboolean NavigationSignals::on_load_failed_with_tls_errors(WebKitWebView*, gchar* failing_uri,
                                                           GTlsCertificate*,
                                                           GTlsCertificateFlags errors,
                                                           gpointer self) {
  return guard_ui<gboolean>(FALSE, [&]() -> gboolean {
    const WindowSettings& settings = static_cast<NavigationSignals*>(self)->m_settings;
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

}  // namespace kelvorin::shell::gtk

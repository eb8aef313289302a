#pragma once

// The refused-navigation road of one web view: the engine's navigation and response
// decisions, its HTTP authentication requests and its failed loads, read against the
// window's settings (decide_navigation_start and the others beside them). A refused
// navigation shows whose it was only late, at its response or its failure, so the state
// between those signals lives here too.

#include <webkit2/webkit2.h>

#include <cstddef>
#include <deque>
#include <string>

#include "window_shell/window_settings.h"

namespace kelvorin::shell::gtk {

class NavigationSignals {
 public:
  // Connects to `view`'s signals until destroyed; the window's own handlers of those
  // signals come after these. `settings` and `view` outlive this. UI thread.
  NavigationSignals(WebKitWebView* view, const WindowSettings& settings);
  ~NavigationSignals();
  NavigationSignals(const NavigationSignals&) = delete;
  NavigationSignals& operator=(const NavigationSignals&) = delete;

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                  gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* failing_uri,
                                 GError* error, gpointer self);
  static gboolean on_load_failed_with_tls_errors(WebKitWebView* view, gchar* failing_uri,
                                                 GTlsCertificate* certificate,
                                                 GTlsCertificateFlags errors, gpointer self);

  WebKitWebView* m_view;
  const WindowSettings& m_settings;
  // Origins of refused hosts whose HTTP authentication request was cancelled while the
  // main frame's load was provisional, newest last, until that load fails on one of them.
  // Bounded: a frame's or a resource's cancelled request fails no load of the view, so its
  // entry only ages out, with the load it came during.
  static constexpr std::size_t MAX_CANCELLED_AUTH_ORIGINS = 32;
  std::deque<std::string> m_cancelled_auth_origins;
  // Between the main frame's load-started (or redirect) and its commit or end.
  bool m_main_frame_provisional = false;
};

}  // namespace kelvorin::shell::gtk

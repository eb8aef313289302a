#pragma once

// A web view's road for its pages' requests for a new window: the engine's new-window
// decision and its create signal ask the window's new-window handler once between them, and
// an allowed request opens a window of the runtime's own around a view related to this one.
// The view that such a window holds is shown when the engine says it is ready.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <utility>

#include "window_shell/detail/runtime.h"
#include "window_shell/gtk/own_window_opens.h"

namespace kelvorin::shell::gtk {

class GtkRuntime;

class NewWindowRequests {
 public:
  // For the window built from `opener`, whose view will take its scripts from `manager`.
  // Before that view loads anything. `runtime` and `opener` outlive this. UI thread.
  NewWindowRequests(GtkRuntime& runtime, const detail::WindowRequest& opener,
                    WebKitUserContentManager* manager);
  ~NewWindowRequests();
  NewWindowRequests(const NewWindowRequests&) = delete;
  NewWindowRequests& operator=(const NewWindowRequests&) = delete;

  // Answers `view`'s new-window requests until destroyed. Before the downloads' handler of
  // decide-policy is connected. `view` outlives this. UI thread.
  void connect(WebKitWebView* view);
  // For a view made for another page's request: shows `window` when the engine says so.
  // After connect. UI thread.
  void show_when_ready(GtkWindow* window);

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void on_ready_to_show(WebKitWebView* view, gpointer self);

  NewWindowAnswer ask_new_window(WebKitNavigationAction* action);
  GtkWidget* open_new_window(const NewWindowAnswer& answer, const char* uri);

  GtkRuntime& m_runtime;
  detail::RuntimeHost& m_host;
  const detail::WindowRequest& m_opener;
  OwnWindowOpens m_own_opens;
  WebKitWebView* m_view = nullptr;
  GtkWindow* m_window_to_show = nullptr;
  // A new-window request that decide-policy already answered, for the create signal that
  // follows it.
  std::optional<std::pair<std::string, NewWindowAnswer>> m_decided_new_window;
};

}  // namespace kelvorin::shell::gtk

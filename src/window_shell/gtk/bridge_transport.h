#pragma once

// Carries script-bridge calls between one web view and the bridge. The relay runs in a
// script world of its own, in the top frame only, and its native handler is registered in
// that world alone: the page's scripts and its frames, cross-origin ones above all, can
// neither reach the handler nor pose as the relay. Every call is attributed to this web
// view and to the main frame's URL at the time of the call.

#include <webkit2/webkit2.h>

#include <string>

#include "window_shell/detail/runtime.h"

namespace kelvorin::shell::gtk {

class BridgeTransport {
 public:
  // Adds the relay and the page API to `manager` and registers the relay's handler. Make it
  // before the other user scripts go into `manager`, so that the page API runs first, and
  // before the web view loads anything. UI thread.
  BridgeTransport(detail::RuntimeHost& host, WebKitUserContentManager* manager,
                  std::string label);
  // Stops answering calls and forgets the page's listeners. UI thread.
  ~BridgeTransport();
  BridgeTransport(const BridgeTransport&) = delete;
  BridgeTransport& operator=(const BridgeTransport&) = delete;

  // Starts carrying calls and events for `view`, which uses the manager given above. UI
  // thread; once.
  void connect(WebKitWebView* view);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  void receive(JSCValue* message, WebKitScriptMessageReply* reply);
  void run_in_relay_world(const std::string& script);

  detail::RuntimeHost& m_host;
  WebKitUserContentManager* m_manager;  // kept alive by the web view
  WebKitWebView* m_view = nullptr;      // owned by the window
  std::string m_label;
  bridge::PageBridge::ChannelId m_channel = 0;
};

}  // namespace kelvorin::shell::gtk

#pragma once

// Tells the window's own window.open calls from its frames'. The engine asks for a new
// window from a frame exactly as from the main frame (same signal, same flags, no frame,
// the Referer only an origin), so the top document says so itself: a script in its own
// world wraps window.open and names each address, just before the call, to a handler that
// only the top frame's private world can reach. The engine delivers that message before
// it asks for the window. A frame cannot name an address there: a cross-origin or
// sandboxed one cannot reach the top document, and a same-origin one is the page itself.

#include <webkit2/webkit2.h>

#include <deque>
#include <string>
#include <string_view>

namespace kelvorin::shell::gtk {

class OwnWindowOpens {
 public:
  // Adds the two scripts to `manager` and registers the handler. Before the web view loads
  // anything. UI thread.
  explicit OwnWindowOpens(WebKitUserContentManager* manager);
  ~OwnWindowOpens();
  OwnWindowOpens(const OwnWindowOpens&) = delete;
  OwnWindowOpens& operator=(const OwnWindowOpens&) = delete;

  // Whether the top document named `uri` and it was not taken yet; takes it. UI thread.
  bool take(std::string_view uri);
  // A new document in the top frame: what the old one named and never opened goes.
  void forget();

 private:
  static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                         gpointer self);

  WebKitUserContentManager* m_manager;  // kept alive by the web view
  std::deque<std::string> m_named;      // the addresses named and not yet asked for
};

}  // namespace kelvorin::shell::gtk

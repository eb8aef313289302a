#pragma once

// What a web view's transport may call of the script bridge: the scripts it puts into
// every page, its page's channel for events, and the calls its relay posts. The runtime
// reaches the bridge through this alone (RuntimeHost::page_bridge). UI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kelvorin::shell::bridge {

// A call as the transport receives it from a web view's relay.
struct IncomingCall {
  std::string window_label;
  std::string webview_label;
  // The main frame's URL as the web view reports it when the call arrives.
  std::string shown_url;
  // The URL and the origin (self.origin, "null" when opaque) that the calling document
  // reports for itself, through the relay.
  std::string document_url;
  std::string document_origin;
  // The name the relay gave the calling document, the same for each of its calls: events
  // that the document listens to carry it back, and only that document's relay takes them.
  std::string document_id;
  // The call's JSON text, as the page wrote it.
  std::string text;
};

class PageBridge {
 public:
  // Sends the answer text to the calling page. Called once, on the UI thread.
  using Reply = std::function<void(std::string answer_json)>;
  // Runs a script in the relay's world of the web view's current page. UI thread.
  using PageChannel = std::function<void(const std::string& script)>;
  using ChannelId = std::uint64_t;

  // The relay script, run in the bridge's own script world of the top frame.
  virtual std::string_view relay_script() const = 0;
  // The page API script for every page, as the application's configuration asks for it.
  virtual std::string page_api_script() const = 0;
  // Answers every call exactly once: a malformed call, one from a page in transition and
  // one that the access authority refuses at once, an admitted one when its command
  // answers (which may be later, from any thread; the answer is carried to the UI thread).
  virtual void receive(IncomingCall call, Reply reply) = 0;
  // Events for the web view `webview` go through `channel` from now on; the id names this
  // attachment.
  virtual ChannelId attach_page(const std::string& webview, PageChannel channel) = 0;
  // The web view has gone: no more events, and its listeners are forgotten. Only `id`'s
  // attachment goes, so that a window that closes late never detaches a newer one of the
  // same label.
  virtual void detach_page(const std::string& webview, ChannelId id) = 0;
  // The web view shows a new document: the listeners of the previous one are forgotten.
  virtual void page_replaced(const std::string& webview) = 0;

 protected:
  ~PageBridge() = default;
};

}  // namespace kelvorin::shell::bridge

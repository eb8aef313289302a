#pragma once

// The native side of the script bridge, independent of the toolkit. A transport (the GTK
// runtime's) hands it every call that a page's relay posts; it decodes the call, asks the
// access authority, and passes an admitted call to the application's command routing; the
// answer goes back through the transport on the UI thread. It also carries events of the
// application's event bus to the pages that listen to them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "window_shell/bridge/page_subscriptions.h"
#include "window_shell/bridge/shell_modules.h"
#include "window_shell/command_call.h"
#include "window_shell/run_event.h"

namespace kelvorin::shell::detail {
class AppCore;
}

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

class ScriptBridge {
 public:
  // Sends the answer text to the calling page. Called once, on the UI thread.
  using Reply = std::function<void(std::string answer_json)>;
  // Runs a script in the relay's world of the web view's current page. UI thread.
  using PageChannel = std::function<void(const std::string& script)>;

  // Sets itself as `core`'s page-event sink. `core` owns the bridge.
  explicit ScriptBridge(detail::AppCore& core);
  ~ScriptBridge();
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;

  // --- for the transport, UI thread ---

  // Answers every call exactly once: a malformed call, one from a page in transition and
  // one that the access authority refuses at once, an admitted one when its command
  // answers (which may be later, from any thread; the answer is carried to the UI thread).
  void receive(IncomingCall call, Reply reply);
  using ChannelId = std::uint64_t;
  // Events for the web view `webview` go through `channel` from now on; the id names this
  // attachment.
  ChannelId attach_page(const std::string& webview, PageChannel channel);
  // The web view has gone: no more events, and its listeners are forgotten. Only `id`'s
  // attachment goes, so that a window that closes late never detaches a newer one of the
  // same label.
  void detach_page(const std::string& webview, ChannelId id);
  // The web view shows a new document: the listeners of the previous one are forgotten.
  void page_replaced(const std::string& webview);

  // The page API script for every page, as the application's configuration asks for it.
  std::string page_api_script() const;

  // --- for the application core ---

  // Forwards what pages need of run events (a window's new size). UI thread.
  void on_run_event(const RunEvent& event);
  // Hands `event` to the listening pages: every document with a listener for it, or only
  // those of the web view `target` when given. A payload that is not JSON, or whose text takes more
  // than MAX_ARGS_BYTES, reaches no page. Any thread; delivered on the UI thread.
  void publish(std::string_view event, const std::string& payload_json,
               std::optional<std::string_view> target = std::nullopt);
  // As publish, for a payload that is JSON text by construction (a value in the text of a
  // call that was read whole): it is not read again. Any thread; delivered on the UI
  // thread.
  void publish_json(std::string_view event, std::string_view payload_json,
                    std::optional<std::string_view> target = std::nullopt);

  const PageSubscriptions& subscriptions() const { return m_subscriptions; }

 private:
  // Hands the event to the pages that listen to it; a payload that `is_json` by
  // construction is not checked again.
  void offer(std::string_view event, std::string_view payload_json,
             std::optional<std::string_view> target, bool is_json);
  void deliver(const std::vector<PageSubscriptions::Listener>& listeners, std::string_view event,
               std::string_view payload_json);
  Answer answer_for(nlohmann::json id, Reply reply);

  detail::AppCore& m_core;
  PageSubscriptions m_subscriptions;
  ShellModules m_modules;
  struct Channel {
    ChannelId id;
    std::shared_ptr<const PageChannel> send;
  };
  std::mutex m_channel_mutex;
  std::map<std::string, Channel, std::less<>> m_channels;
  ChannelId m_next_channel = 1;
};

}  // namespace kelvorin::shell::bridge

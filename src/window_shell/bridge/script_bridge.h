#pragma once

// The native side of the script bridge, independent of the toolkit. A transport (the GTK
// runtime's) hands it every call that a page's relay posts; it decodes the call, asks the
// access authority, and passes an admitted call to the application's command routing; the
// answer goes back through the transport on the UI thread. It also carries events of the
// application's event bus to the pages that listen to them.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "window_shell/bridge/page_bridge.h"
#include "window_shell/bridge/page_subscriptions.h"
#include "window_shell/bridge/shell_modules.h"
#include "window_shell/command_call.h"
#include "window_shell/run_event.h"

namespace kelvorin::shell::detail {
class AppCore;
}

namespace kelvorin::shell::bridge {

class ScriptBridge final : public PageBridge {
 public:
  // Sets itself as the page sink of `core`'s event bus. `core` owns the bridge.
  explicit ScriptBridge(detail::AppCore& core);
  ~ScriptBridge();
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;

  // --- for the transport (PageBridge, whose contracts these are), UI thread ---

  std::string_view relay_script() const override;
  std::string page_api_script() const override;
  void receive(IncomingCall call, Reply reply) override;
  ChannelId attach_page(const std::string& webview, PageChannel channel) override;
  void detach_page(const std::string& webview, ChannelId id) override;
  void page_replaced(const std::string& webview) override;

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

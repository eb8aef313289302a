#include "window_shell/bridge/script_bridge.h"

#include "window_shell/access/access_authority.h"
#include "window_shell/bridge/call_message.h"
#include "window_shell/bridge/calling_page_check.h"
#include "window_shell/bridge/page_scripts.h"
#include "window_shell/detail/app_core.h"

namespace kelvorin::shell::bridge {
namespace {

nlohmann::json scope_json(const Scope& scope) {
  return {{"allow", scope.allow}, {"deny", scope.deny}};
}

// What a command learns of its admission: the matching entries in table order and, for a
// module with one, the module's global scope (the opener reads its URL scope there).
nlohmann::json admission_json(const Admission& admission) {
  return {{"entries", admission.to_json()},
          {"global_scope",
           admission.global_scope ? scope_json(*admission.global_scope) : nlohmann::json()}};
}

}  // namespace

ScriptBridge::ScriptBridge(detail::AppCore& core)
    : m_core(core), m_modules(core, m_subscriptions, *this) {
  m_core.events().set_page_sink(
      [this](std::string_view event, const std::string& payload) { publish(event, payload); });
}

ScriptBridge::~ScriptBridge() = default;

void ScriptBridge::receive(IncomingCall incoming, Reply reply) {
  // Cut text arrives with a lone surrogate as its escape, which would make the whole call
  // unreadable, its id too, and so leave the page's promise unsettled.
  replace_lone_surrogate_escapes(incoming.text);
  auto message = decode_call(incoming.text);
  if (!message) {
    reply(encode_answer(message.error().id, std::unexpected(message.error().reason)));
    return;
  }
  const auto refuse = [&](std::string_view why) {
    reply(encode_answer(message->id, std::unexpected("command " + message->command +
                                                     " refused: " + std::string(why))));
  };

  const auto page =
      calling_page_of(incoming.shown_url, incoming.document_url, incoming.document_origin);
  if (!page) return refuse(page.error());
  const AccessAuthority* authority = m_core.definition().access.get();
  if (authority == nullptr) return refuse("the application has no access table");
  const auto admission =
      authority->check(message->command, incoming.window_label, incoming.webview_label, *page);
  if (!admission) return refuse(admission.error().message());

  CommandCall call{
      .name = std::move(message->command),
      .window_label = std::move(incoming.window_label),
      .webview_label = std::move(incoming.webview_label),
      .app = m_core.handle(),
      .args = std::move(message->args),
      .admitted = admission_json(*admission),
      .answer = answer_for(std::move(message->id), std::move(reply)),
  };
  // The shell's own modules get the call's text too, where an event's payload is as the
  // page wrote it; every other command is a plug-in's or the dispatcher's.
  if (ShellModules::owns(call.name)) {
    return m_modules.run(std::move(call), incoming.text, incoming.document_id);
  }
  m_core.dispatch_command(std::move(call));
}

Answer ScriptBridge::answer_for(nlohmann::json id, Reply reply) {
  // The reply holds toolkit objects that belong to the UI thread: it moves into the task
  // that runs there and ends with it, wherever the answer was given.
  auto slot = std::make_shared<Reply>(std::move(reply));
  return Answer([app = m_core.handle(), id = std::move(id),
                 slot](std::expected<nlohmann::json, std::string> result) {
    auto send = [text = encode_answer(id, result), reply = std::move(*slot)]() mutable {
      reply(std::move(text));
      reply = nullptr;
    };
    *slot = nullptr;
    if (app.is_ui_thread()) {
      send();
    } else {
      app.dispatch_to_ui(std::move(send));
    }
  });
}

ScriptBridge::ChannelId ScriptBridge::attach_page(const std::string& webview, PageChannel channel) {
  std::lock_guard lock(m_channel_mutex);
  const ChannelId id = m_next_channel++;
  m_channels.insert_or_assign(webview,
                              Channel{id, std::make_shared<const PageChannel>(std::move(channel))});
  return id;
}

void ScriptBridge::detach_page(const std::string& webview, ChannelId id) {
  {
    std::lock_guard lock(m_channel_mutex);
    const auto found = m_channels.find(webview);
    if (found == m_channels.end() || found->second.id != id) return;
    m_channels.erase(found);
  }
  m_subscriptions.clear(webview);
}

void ScriptBridge::page_replaced(const std::string& webview) { m_subscriptions.clear(webview); }

std::string_view ScriptBridge::relay_script() const { return bridge::relay_script(); }

std::string ScriptBridge::page_api_script() const {
  return bridge::page_api_script(m_core.definition().config.with_global_script_object);
}

void ScriptBridge::on_run_event(const RunEvent& event) {
  const auto* window = std::get_if<run_event::WindowEvent>(&event);
  if (window == nullptr) return;
  switch (window->kind) {
    case run_event::WindowEventKind::Resized:
      publish(RESIZED_EVENT,
              nlohmann::json{{"width", window->size.width}, {"height", window->size.height}}.dump(),
              window->label);
      break;
    case run_event::WindowEventKind::Destroyed: {
      std::lock_guard lock(m_channel_mutex);
      m_channels.erase(window->label);
      m_subscriptions.clear(window->label);
      break;
    }
    default:
      break;
  }
}

void ScriptBridge::publish(std::string_view event, const std::string& payload_json,
                           std::optional<std::string_view> target) {
  offer(event, payload_json, target, /*is_json=*/false);
}

void ScriptBridge::publish_json(std::string_view event, std::string_view payload_json,
                                std::optional<std::string_view> target) {
  offer(event, payload_json, target, /*is_json=*/true);
}

void ScriptBridge::offer(std::string_view event, std::string_view payload_json,
                         std::optional<std::string_view> target, bool is_json) {
  auto listeners =
      target ? m_subscriptions.listeners_of(*target, event) : m_subscriptions.listeners_of(event);
  // A page could not send a payload this large as a call's arguments; neither does one
  // reach a page, whose relay bounds what it sends the shell by the same measure.
  if (listeners.empty() || payload_json.size() > MAX_ARGS_BYTES) return;
  // Checked, not parsed: building a tree of a large payload only to write it out again
  // would hold the UI thread for nothing.
  if (!is_json && !nlohmann::json::accept(payload_json)) return;

  if (m_core.runtime().is_ui_thread()) {
    deliver(listeners, event, payload_json);
    return;
  }
  // The handle keeps the core, and with it this bridge, alive until the task has run.
  m_core.runtime().post(
      [this, app = m_core.handle(), listeners = std::move(listeners), event = std::string(event),
       payload = std::string(payload_json)] { deliver(listeners, event, payload); });
}

void ScriptBridge::deliver(const std::vector<PageSubscriptions::Listener>& listeners,
                           std::string_view event, std::string_view payload_json) {
  for (const auto& listener : listeners) {
    std::shared_ptr<const PageChannel> channel;
    {
      std::lock_guard lock(m_channel_mutex);
      const auto found = m_channels.find(listener.webview);
      if (found == m_channels.end()) continue;
      channel = found->second.send;
    }
    // Each document's script names it; a web view shows one document, so this is mostly
    // one script, written once.
    (*channel)(relay_delivery_script(listener.document, event, payload_json));
  }
}

}  // namespace kelvorin::shell::bridge

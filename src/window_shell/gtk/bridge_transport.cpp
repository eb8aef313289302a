#include "window_shell/gtk/bridge_transport.h"

#include <memory>

#include "window_shell/bridge/call_message.h"
#include "window_shell/bridge/page_scripts.h"
#include "window_shell/gtk/gobject_ptr.h"
#include "window_shell/gtk/ui_guard.h"
#include "window_shell/gtk/user_script.h"

namespace kelvorin::shell::gtk {
namespace {

const std::string WORLD(bridge::SCRIPT_WORLD);
const std::string HANDLER(bridge::MESSAGE_HANDLER);

// The text of the string property `name` of `object`, every byte of it (a NUL included, so
// that the bridge sees and refuses it rather than a prefix); empty when it is missing or of
// another type, which the bridge then refuses as malformed.
std::string string_property(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return {};
  auto property = adopt(jsc_value_object_get_property(object, name));
  if (!property || !jsc_value_is_string(property.get())) return {};
  GBytes* bytes = jsc_value_to_string_as_bytes(property.get());
  if (bytes == nullptr) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data != nullptr ? data : "", data != nullptr ? size : 0);
  g_bytes_unref(bytes);
  return text;
}

// Whether the string property `name` of `object` takes more than `limit` bytes as UTF-8,
// judged by its length in UTF-16 code units (each at least one byte) before anything is
// converted or copied.
bool longer_than(JSCValue* object, const char* name, std::size_t limit) {
  if (!jsc_value_is_object(object)) return false;
  auto property = adopt(jsc_value_object_get_property(object, name));
  if (!property || !jsc_value_is_string(property.get())) return false;
  auto length = adopt(jsc_value_object_get_property(property.get(), "length"));
  return length && jsc_value_is_number(length.get()) &&
         jsc_value_to_double(length.get()) > static_cast<double>(limit);
}

// A reply and the script context its answer is made in. The bridge hands every answer on
// the UI thread, so both are released there.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : m_reply(webkit_script_message_reply_ref(reply)),
        m_context(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { webkit_script_message_reply_unref(m_reply); }

  // The answer text is ASCII JSON, so it holds no NUL.
  void answer(const std::string& text) {
    auto value = adopt(jsc_value_new_string(m_context.get(), text.c_str()));
    webkit_script_message_reply_return_value(m_reply, value.get());
  }

 private:
  WebKitScriptMessageReply* m_reply;
  GObjectPtr<JSCContext> m_context;
};

}  // namespace

BridgeTransport::BridgeTransport(detail::RuntimeHost& host, WebKitUserContentManager* manager,
                                 std::string label)
    : m_host(host), m_manager(manager), m_label(std::move(label)) {
  add_top_frame_script(m_manager, std::string(m_host.page_bridge().relay_script()), WORLD.c_str());
  add_top_frame_script(m_manager, m_host.page_bridge().page_api_script());
  webkit_user_content_manager_register_script_message_handler_with_reply(m_manager, HANDLER.c_str(),
                                                                         WORLD.c_str());
  g_signal_connect(m_manager, ("script-message-with-reply-received::" + HANDLER).c_str(),
                   G_CALLBACK(on_message), this);
}

BridgeTransport::~BridgeTransport() {
  g_signal_handlers_disconnect_by_data(m_manager, this);
  if (m_view != nullptr) g_signal_handlers_disconnect_by_data(m_view, this);
  if (m_channel != 0) m_host.page_bridge().detach_page(m_label, m_channel);
}

void BridgeTransport::connect(WebKitWebView* view) {
  m_view = view;
  g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
  m_channel = m_host.page_bridge().attach_page(
      m_label, [this](const std::string& script) { run_in_relay_world(script); });
}

gboolean BridgeTransport::on_message(WebKitUserContentManager*, JSCValue* message,
                                     WebKitScriptMessageReply* reply, gpointer self) {
  return guard_ui<gboolean>(FALSE, [&] {
    static_cast<BridgeTransport*>(self)->receive(message, reply);
    return TRUE;
  });
}

void BridgeTransport::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A committed load is a new document: the listeners of the previous one go with it.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  guard_ui([&] {
    auto* transport = static_cast<BridgeTransport*>(self);
    transport->m_host.page_bridge().page_replaced(transport->m_label);
  });
}

void BridgeTransport::receive(JSCValue* message, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  // The relay refuses such a call before it posts it; should one arrive all the same, it is
  // refused before the UI thread converts and reads megabytes of text.
  if (longer_than(message, "call", bridge::MAX_MESSAGE_BYTES)) {
    pending->answer(
        bridge::encode_answer(nullptr, std::unexpected(bridge::oversized_call().reason)));
    return;
  }
  const char* shown = m_view != nullptr ? webkit_web_view_get_uri(m_view) : nullptr;
  m_host.page_bridge().receive(
      bridge::IncomingCall{
          .window_label = m_label,
          .webview_label = m_label,
          .shown_url = shown != nullptr ? shown : "",
          .document_url = string_property(message, "page"),
          .document_origin = string_property(message, "origin"),
          .document_id = string_property(message, "document"),
          .text = string_property(message, "call"),
      },
      [pending](std::string answer) { pending->answer(answer); });
}

void BridgeTransport::run_in_relay_world(const std::string& script) {
  if (m_view == nullptr) return;
  webkit_web_view_evaluate_javascript(m_view, script.data(), static_cast<gssize>(script.size()),
                                      WORLD.c_str(), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace kelvorin::shell::gtk

#include "window_shell/gtk/own_window_opens.h"

#include <algorithm>

#include "url/url.h"
#include "window_shell/bridge/page_scripts.h"
#include "window_shell/gtk/ui_guard.h"
#include "window_shell/gtk/user_script.h"

namespace kelvorin::shell::gtk {
namespace {

constexpr const char* HANDLER = "kelvorinOwnWindowOpen";
// A page that names addresses and never opens them keeps no more than this.
constexpr std::size_t MAX_NAMED = 16;

// In the page's own world: the wrapper takes the original functions first, so nothing the
// page does later changes what it calls. An address that is not text is named as the
// engine will read it.
constexpr const char* PAGE_WRAPPER = R"js((function () {
  "use strict";
  var open = window.open;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var Custom = CustomEvent;
  var text = String;
  var doc = document;
  window.open = function (url) {
    var address = url === undefined ? "" : text(url);
    dispatch.call(doc, new Custom("kelvorin-own-window-open", { detail: address }));
    var rest = Array.prototype.slice.call(arguments, 1);
    return open.apply(this, [address].concat(rest));
  };
})();)js";

// In the private world of the top frame: it alone can reach the handler.
constexpr const char* RELAY = R"js((function () {
  "use strict";
  var post = window.webkit.messageHandlers.kelvorinOwnWindowOpen;
  document.addEventListener("kelvorin-own-window-open", function (event) {
    if (typeof event.detail !== "string") return;
    try {
      post.postMessage(new URL(event.detail, document.baseURI).href);
    } catch (error) {
      // No address: the engine opens nothing for it either.
    }
  }, true);
})();)js";

// The address in the engine's spelling, so that both sides compare alike.
std::string normal(std::string_view uri) {
  const auto url = url::Url::parse(uri);
  return url ? std::string(url->href()) : std::string();
}

}  // namespace

OwnWindowOpens::OwnWindowOpens(WebKitUserContentManager* manager) : m_manager(manager) {
  const std::string world(bridge::SCRIPT_WORLD);
  add_top_frame_script(m_manager, PAGE_WRAPPER, nullptr);
  add_top_frame_script(m_manager, RELAY, world.c_str());
  webkit_user_content_manager_register_script_message_handler_in_world(m_manager, HANDLER,
                                                                      world.c_str());
  g_signal_connect(m_manager, (std::string("script-message-received::") + HANDLER).c_str(),
                   G_CALLBACK(on_message), this);
}

OwnWindowOpens::~OwnWindowOpens() { g_signal_handlers_disconnect_by_data(m_manager, this); }

bool OwnWindowOpens::take(std::string_view uri) {
  const std::string wanted = normal(uri);
  if (wanted.empty()) return false;
  const auto named = std::ranges::find(m_named, wanted);
  if (named == m_named.end()) return false;
  m_named.erase(named);
  return true;
}

void OwnWindowOpens::forget() { m_named.clear(); }

void OwnWindowOpens::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer self) {
  guard_ui([&] {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    auto& named = static_cast<OwnWindowOpens*>(self)->m_named;
    if (named.size() == MAX_NAMED) named.pop_front();
    named.push_back(normal(text != nullptr ? text : ""));
    g_free(text);
  });
}

}  // namespace kelvorin::shell::gtk

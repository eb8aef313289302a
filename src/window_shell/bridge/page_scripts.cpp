#include "window_shell/bridge/page_scripts.h"

#include <cassert>
#include <nlohmann/json.hpp>

namespace kelvorin::shell::bridge {

// Generated from page_api.js and relay.js when the program is built.
extern const std::string_view PAGE_API_JS;
extern const std::string_view RELAY_JS;

std::string page_api_script(bool expose_global) {
  std::string script(PAGE_API_JS);
  if (!expose_global) {
    constexpr std::string_view ON = "var EXPOSE_GLOBAL = true;";
    const auto at = script.find(ON);
    assert(at != std::string::npos);
    script.replace(at, ON.size(), "var EXPOSE_GLOBAL = false;");
  }
  return script;
}

std::string_view relay_script() { return RELAY_JS; }

std::string relay_delivery_script(std::string_view event_json) {
  // A JSON string is a JavaScript string literal; ASCII output keeps U+2028 and U+2029,
  // which older engines refuse in literals, escaped.
  const std::string literal = nlohmann::json(std::string(event_json))
                                  .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  return "globalThis.__kelvorinRelayDeliver(" + literal + ");";
}

}  // namespace kelvorin::shell::bridge

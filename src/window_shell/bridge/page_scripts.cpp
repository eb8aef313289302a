#include "window_shell/bridge/page_scripts.h"

#include <cassert>
#include <nlohmann/json.hpp>

#include "window_shell/bridge/call_message.h"
#include "window_shell/script_literal.h"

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

std::string relay_delivery_script(std::string_view document, std::string_view event,
                                  std::string_view payload_json) {
  // Written once, in place: a payload may take a megabyte, and this runs on the UI thread.
  // The page reads the text with JSON.parse as it would read the payload alone, which an
  // object literal in the script would not do (a "__proto__" key would set a prototype).
  // The literal doubles the JSON text's backslashes, so the page reads its escapes as they
  // are; JSON text holds few quotes and line breaks, so this is mostly one copy.
  constexpr std::string_view BEGIN = "globalThis.__kelvorinRelayDeliver('";
  constexpr std::string_view BETWEEN = "', '";
  constexpr std::string_view END = "');";
  const std::string event_json = to_page_json(std::string(event));
  std::string script;
  script.reserve(BEGIN.size() + document.size() + event_json.size() + payload_json.size() +
                 payload_json.size() / 8 + 64);
  script.append(BEGIN);
  append_to_script_literal(script, document);
  script.append(BETWEEN);
  append_to_script_literal(script, R"({"event":)");
  append_to_script_literal(script, event_json);
  append_to_script_literal(script, R"(,"payload":)");
  append_to_script_literal(script, payload_json);
  append_to_script_literal(script, "}");
  script.append(END);
  return script;
}

}  // namespace kelvorin::shell::bridge

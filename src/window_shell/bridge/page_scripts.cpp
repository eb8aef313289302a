#include "window_shell/bridge/page_scripts.h"

#include <cassert>
#include <nlohmann/json.hpp>

#include "window_shell/bridge/call_message.h"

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

namespace {

// Appends `text` to a single-quoted script string literal. JSON text holds few single quotes,
// and line breaks only between its tokens, so this is mostly one copy; its backslashes are
// doubled so that the page reads the escapes of the JSON text itself. U+2028 and U+2029
// are escaped too: engines before ES2019 end a string literal at them.
void append_to_literal(std::string& literal, std::string_view text) {
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string_view escape;
    std::size_t length = 1;
    switch (text[at]) {
      case '\'':
        escape = "\\'";
        break;
      case '\\':
        escape = "\\\\";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\r':
        escape = "\\r";
        break;
      case '\xE2':
        // U+2028 and U+2029 in UTF-8.
        if (text.substr(at + 1, 2) == "\x80\xA8") {
          escape = "\\u2028";
          length = 3;
        } else if (text.substr(at + 1, 2) == "\x80\xA9") {
          escape = "\\u2029";
          length = 3;
        }
        break;
      default:
        break;
    }
    if (escape.empty()) continue;
    literal.append(text.substr(copied, at - copied)).append(escape);
    at += length - 1;
    copied = at + 1;
  }
  literal.append(text.substr(copied));
}

}  // namespace

std::string relay_delivery_script(std::string_view event, std::string_view payload_json) {
  // Written once, in place: a payload may take a megabyte, and this runs on the UI thread.
  // The page reads the text with JSON.parse as it would read the payload alone, which an
  // object literal in the script would not do (a "__proto__" key would set a prototype).
  constexpr std::string_view BEGIN = "globalThis.__kelvorinRelayDeliver('";
  constexpr std::string_view END = "');";
  const std::string event_json = to_page_json(std::string(event));
  std::string script;
  script.reserve(BEGIN.size() + event_json.size() + payload_json.size() + payload_json.size() / 8 +
                 64);
  script.append(BEGIN);
  append_to_literal(script, R"({"event":)");
  append_to_literal(script, event_json);
  append_to_literal(script, R"(,"payload":)");
  append_to_literal(script, payload_json);
  append_to_literal(script, "}");
  script.append(END);
  return script;
}

}  // namespace kelvorin::shell::bridge

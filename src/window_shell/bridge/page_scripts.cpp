#include "window_shell/bridge/page_scripts.h"

#include <cassert>
#include <cstdint>
#include <cstring>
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

// Whether any of the 8 bytes at `bytes` is one that may need an escape, all 8 at once:
// the loop below passes over a megabyte of payload on the UI thread, mostly plain.
bool block_may_need_escape(const char* bytes) {
  std::uint64_t block = 0;
  std::memcpy(&block, bytes, sizeof block);
  constexpr std::uint64_t ONES = 0x0101010101010101;
  constexpr std::uint64_t HIGHS = 0x8080808080808080;
  // A byte of `block ^ (ONES * c)` is zero where `block` holds c.
  const auto holds = [&](unsigned char c) {
    const std::uint64_t x = block ^ (ONES * c);
    return ((x - ONES) & ~x & HIGHS) != 0;
  };
  return holds('\'') || holds('\\') || holds('\n') || holds('\r') || holds(0xE2);
}

// Appends `text` to a single-quoted script string literal. JSON text holds few single quotes,
// and line breaks only between its tokens, so this is mostly one copy; its backslashes are
// doubled so that the page reads the escapes of the JSON text itself. U+2028 and U+2029
// are escaped too: engines before ES2019 end a string literal at them.
void append_to_literal(std::string& literal, std::string_view text) {
  std::size_t copied = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (at + 8 <= text.size() && !block_may_need_escape(text.data() + at)) {
      at += 8;
      continue;
    }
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
    if (!escape.empty()) {
      literal.append(text.substr(copied, at - copied)).append(escape);
      copied = at + length;
    }
    at += length;
  }
  literal.append(text.substr(copied));
}

}  // namespace

std::string relay_delivery_script(std::string_view document, std::string_view event,
                                  std::string_view payload_json) {
  // Written once, in place: a payload may take a megabyte, and this runs on the UI thread.
  // The page reads the text with JSON.parse as it would read the payload alone, which an
  // object literal in the script would not do (a "__proto__" key would set a prototype).
  constexpr std::string_view BEGIN = "globalThis.__kelvorinRelayDeliver('";
  constexpr std::string_view BETWEEN = "', '";
  constexpr std::string_view END = "');";
  const std::string event_json = to_page_json(std::string(event));
  std::string script;
  script.reserve(BEGIN.size() + document.size() + event_json.size() + payload_json.size() +
                 payload_json.size() / 8 + 64);
  script.append(BEGIN);
  append_to_literal(script, document);
  script.append(BETWEEN);
  append_to_literal(script, R"({"event":)");
  append_to_literal(script, event_json);
  append_to_literal(script, R"(,"payload":)");
  append_to_literal(script, payload_json);
  append_to_literal(script, "}");
  script.append(END);
  return script;
}

}  // namespace kelvorin::shell::bridge

#pragma once

// Reading the scripts that the bridge runs in pages, as the engine would.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kelvorin::shell::bridge {

// The value of the single-quoted JavaScript string literal at the start of `source`, as UTF-8,
// and what follows it; nothing when the literal ends early or is not closed. Reads the
// escapes a literal may hold as the language defines them (the \u form for U+2028 and
// U+2029 alone) and refuses what ends a literal: a line terminator, U+2028 and U+2029
// included, which engines before ES2019 refuse.
inline std::optional<std::pair<std::string, std::string_view>> read_literal(
    std::string_view source) {
  if (!source.starts_with('\'')) return std::nullopt;
  std::string value;
  for (std::size_t at = 1; at < source.size(); ++at) {
    const char c = source[at];
    if (c == '\'') return std::pair{value, source.substr(at + 1)};
    if (c == '\n' || c == '\r') return std::nullopt;
    if (source.substr(at, 3) == "\xE2\x80\xA8" || source.substr(at, 3) == "\xE2\x80\xA9") {
      return std::nullopt;
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++at == source.size()) return std::nullopt;
    switch (source[at]) {
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      case 'u':
        if (source.substr(at + 1, 4) == "2028")
          value += "\xE2\x80\xA8";
        else if (source.substr(at + 1, 4) == "2029")
          value += "\xE2\x80\xA9";
        else
          return std::nullopt;
        at += 4;
        break;
      default:
        value += source[at];
        break;  // \' \" \\ and the like stand for themselves
    }
  }
  return std::nullopt;
}

// A delivery script read back: the document it names and the event text it hands over.
struct Delivered {
  std::string document;
  std::string text;
};

// Reads `script` as exactly one call of the relay's delivery function with two string
// literals; nothing when it is anything else.
inline std::optional<Delivered> read_delivery(std::string_view script) {
  constexpr std::string_view CALL = "globalThis.__kelvorinRelayDeliver(";
  if (!script.starts_with(CALL)) return std::nullopt;
  const auto document = read_literal(script.substr(CALL.size()));
  if (!document || !document->second.starts_with(", ")) return std::nullopt;
  const auto text = read_literal(document->second.substr(2));
  if (!text || text->second != ");") return std::nullopt;
  return Delivered{document->first, text->first};
}

}  // namespace kelvorin::shell::bridge

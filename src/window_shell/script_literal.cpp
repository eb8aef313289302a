#include "window_shell/script_literal.h"

#include <cstdint>
#include <cstring>

namespace kelvorin::shell {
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

}  // namespace

void append_to_script_literal(std::string& literal, std::string_view text) {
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

}  // namespace kelvorin::shell

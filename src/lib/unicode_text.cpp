#include "lib/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "url/utf8.h"

namespace kelvorin {
namespace {

// ICU's macros take int32_t offsets; texts longer than that are cut into a view that
// the macros can walk, and callers never pass anything near that size.
constexpr std::size_t MAX_ICU_LENGTH = 0x7fffffff;

// The code point starting at `offset`, or a negative value for an ill-formed sequence;
// `offset` moves past what was read either way.
UChar32 next_code_point(std::string_view text, int32_t& offset) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min(text.size(), MAX_ICU_LENGTH));
  UChar32 c = 0;
  U8_NEXT(bytes, offset, length, c);
  return c;
}

UChar32 previous_code_point(std::string_view text, int32_t& offset) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  UChar32 c = 0;
  U8_PREV(bytes, 0, offset, c);
  return c;
}

}  // namespace

bool is_valid_utf8(std::string_view text) { return url::valid_utf8_prefix(text) == text.size(); }

std::string to_valid_utf8(std::string_view text) { return url::utf8_repaired(text); }

std::string_view trim_white_space(std::string_view text) {
  text = text.substr(0, std::min(text.size(), MAX_ICU_LENGTH));
  int32_t begin = 0;
  while (static_cast<std::size_t>(begin) < text.size()) {
    int32_t next = begin;
    const UChar32 c = next_code_point(text, next);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  auto end = static_cast<int32_t>(text.size());
  while (end > begin) {
    int32_t previous = end;
    const UChar32 c = previous_code_point(text, previous);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(begin, end - begin);
}

}  // namespace kelvorin

#include "url/utf8.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kelvorin::url {
namespace {

// The length of the sequence that ICU's UTF-8 reader takes at the start of `input` (which is
// not empty), and whether it is a code point. An ill-formed sequence is one maximal
// subpart, as the Encoding Standard's decoder reads it. ICU's offsets are int32_t: no
// sequence is longer than four bytes, so that is all it is shown.
std::size_t next_sequence(std::string_view input, bool& well_formed) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(input.size(), 4));
  int32_t offset = 0;
  UChar32 c = 0;
  U8_NEXT(bytes, offset, length, c);
  well_formed = c >= 0;
  return static_cast<std::size_t>(offset);
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view input) {
  std::size_t i = 0;
  while (i < input.size()) {
    // Skip ASCII eight bytes at a time; URLs and arguments are mostly ASCII.
    if (i + 8 <= input.size()) {
      std::uint64_t word;
      std::memcpy(&word, input.data() + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    bool well_formed = false;
    const std::size_t length = next_sequence(input.substr(i), well_formed);
    if (!well_formed) return i;
    i += length;
  }
  return i;
}

void append_utf8_repaired(std::string& out, std::string_view input) {
  while (!input.empty()) {
    const std::size_t valid = valid_utf8_prefix(input);
    out.append(input.substr(0, valid));
    input.remove_prefix(valid);
    if (input.empty()) break;
    bool well_formed = false;
    input.remove_prefix(next_sequence(input, well_formed));
    out.append("\xEF\xBF\xBD");
  }
}

std::string utf8_repaired(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  append_utf8_repaired(out, input);
  return out;
}

bool is_ascii(std::string_view input) {
  for (char c : input) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace kelvorin::url

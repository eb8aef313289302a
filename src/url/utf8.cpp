#include "url/utf8.h"

#include <cstdint>
#include <cstring>

namespace kelvorin::url {
namespace {

// The length of the valid sequence at input[i], or 0 with `bad_length` set to the bytes
// that form one maximal invalid subsequence (at least 1).
std::size_t sequence_length(std::string_view input, std::size_t i, std::size_t& bad_length) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(input[k]); };
  const unsigned char lead = at(i);
  bad_length = 1;
  if (lead < 0x80) return 1;
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;  // No surrogates.
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;  // Nothing above U+10FFFF.
  } else {
    return 0;
  }
  // The first continuation byte has the narrowed range; the rest take 80..BF. A byte out
  // of range ends the invalid subsequence before it, as the decoder's "prepend" step does.
  for (std::size_t k = 1; k <= needed; ++k) {
    if (i + k >= input.size()) {
      bad_length = k;
      return 0;
    }
    const unsigned char byte = at(i + k);
    if (byte < lower || byte > upper) {
      bad_length = k;
      return 0;
    }
    lower = 0x80;
    upper = 0xBF;
  }
  return needed + 1;
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view input) {
  std::size_t i = 0;
  while (i < input.size()) {
    // Skip ASCII eight bytes at a time; URLs are mostly ASCII.
    if (i + 8 <= input.size()) {
      std::uint64_t word;
      std::memcpy(&word, input.data() + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    std::size_t bad_length = 0;
    const std::size_t length = sequence_length(input, i, bad_length);
    if (length == 0) return i;
    i += length;
  }
  return i;
}

void append_utf8_repaired(std::string& out, std::string_view input) {
  std::size_t i = 0;
  while (i < input.size()) {
    const std::size_t valid = valid_utf8_prefix(input.substr(i));
    out.append(input.substr(i, valid));
    i += valid;
    if (i == input.size()) break;
    std::size_t bad_length = 0;
    sequence_length(input, i, bad_length);
    out.append("\xEF\xBF\xBD");
    i += bad_length;
  }
}

bool is_ascii(std::string_view input) {
  for (char c : input) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace kelvorin::url

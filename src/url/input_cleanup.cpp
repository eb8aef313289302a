#include "url/input_cleanup.h"

#include <cstdint>
#include <cstring>

#include "url/utf8.h"

namespace kelvorin::url {
namespace {

bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// False only when no byte of `input` is below 0x0E (tab, line feed and carriage return are)
// or above 0x7F. May say true for other input, which then takes the exact path.
bool may_need_cleanup(std::string_view input) {
  constexpr std::uint64_t ONES = 0x0101010101010101ULL;
  constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;
  // A byte below 0x0E borrows into its high bit; a byte from 0x80 up has it already.
  const auto word_may_need_it = [&input](std::size_t start) {
    std::uint64_t word;
    std::memcpy(&word, input.data() + start, 8);
    return (((word - ONES * 0x0E) | word) & HIGH_BITS) != 0;
  };
  std::size_t i = 0;
  if (input.size() >= 8) {
    for (; i + 8 <= input.size(); i += 8) {
      if (word_may_need_it(i)) return true;
    }
    // The last eight bytes in one piece, overlapping some already read.
    return i < input.size() && word_may_need_it(input.size() - 8);
  }
  for (; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (byte < 0x0E || byte >= 0x80) return true;
  }
  return false;
}

}  // namespace

std::string_view clean_input(std::string_view input, std::string& storage) {
  // Trimming first is safe: bytes up to 0x20 are ASCII, so they never join an invalid
  // sequence around them.
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);

  // Most input is printable ASCII and needs no copy: rule that out eight bytes at a time.
  if (!may_need_cleanup(input)) return input;
  bool has_tab_or_newline = false;
  bool has_non_ascii = false;
  for (char c : input) {
    has_tab_or_newline |= is_tab_or_newline(c);
    has_non_ascii |= static_cast<unsigned char>(c) >= 0x80;
  }
  if (has_non_ascii && valid_utf8_prefix(input) != input.size()) {
    // Decoding comes before stripping: a tab inside an invalid sequence must not join
    // its halves into a valid one.
    std::string repaired;
    append_utf8_repaired(repaired, input);
    storage = std::move(repaired);
    input = storage;
  }
  if (!has_tab_or_newline) return input;
  std::string stripped;
  stripped.reserve(input.size());
  for (char c : input) {
    if (!is_tab_or_newline(c)) stripped.push_back(c);
  }
  storage = std::move(stripped);
  return storage;
}

}  // namespace kelvorin::url

#include "url/input_cleanup.h"

#include "url/utf8.h"

namespace kelvorin::url {
namespace {

bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string_view clean_input(std::string_view input, std::string& storage) {
  // Decoding comes first: a tab inside an invalid sequence must not join its halves.
  if (valid_utf8_prefix(input) != input.size()) {
    std::string repaired;
    append_utf8_repaired(repaired, input);
    storage = std::move(repaired);
    input = storage;
  }
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);

  std::size_t first = 0;
  while (first < input.size() && !is_tab_or_newline(input[first])) ++first;
  if (first == input.size()) return input;
  std::string stripped;
  stripped.reserve(input.size());
  for (char c : input) {
    if (!is_tab_or_newline(c)) stripped.push_back(c);
  }
  storage = std::move(stripped);
  return storage;
}

}  // namespace kelvorin::url

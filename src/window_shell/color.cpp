#include "window_shell/color.h"

#include <optional>

namespace kelvorin::shell {

namespace {

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

std::expected<Color, Error> parse_color(std::string_view text) {
  auto invalid = [&] {
    return std::unexpected(
        Error("invalid colour \"" + std::string(text) + "\": expected #rrggbb or #rrggbbaa"));
  };
  if (text.empty() || text.front() != '#' || (text.size() != 7 && text.size() != 9)) {
    return invalid();
  }
  std::uint8_t channels[4] = {0, 0, 0, 0xff};
  for (std::size_t i = 1, channel = 0; i < text.size(); i += 2, ++channel) {
    auto high = hex_digit(text[i]);
    auto low = hex_digit(text[i + 1]);
    if (!high || !low) return invalid();
    channels[channel] = static_cast<std::uint8_t>(*high * 16 + *low);
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

}  // namespace kelvorin::shell

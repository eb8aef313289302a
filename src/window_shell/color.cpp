/*
 * Parses the settings' hex colour strings into a Color with four channels.
 */
#include "window_shell/color.h"

#include "url/percent_encoding.h"

namespace kelvorin::shell {

std::expected<Color, Error> parse_color(std::string_view text) {
  auto invalid = [&] {
    return std::unexpected(
        Error("invalid colour \"" + std::string(text) + "\": expected #rrggbb or #rrggbbaa"));
  };
  if (text.empty() || text.front() != '#' || (text.size() != 7 && text.size() != 9)) {
    return invalid();
  }
  std::uint8_t channels[4] = {0, 0, 0, 0xff};
  // Pairs of digits start at indices 1, 3, 5 and 7. Because the length is 7 or 9, text[i + 1] is
  // always in range. A 7-character input fills three channels and leaves alpha at 0xff, so
  // "#ff8000" becomes 255, 128, 0, 255.
  for (std::size_t i = 1, channel = 0; i < text.size(); i += 2, ++channel) {
    const int high = url::hex_digit_value(static_cast<unsigned char>(text[i]));
    const int low = url::hex_digit_value(static_cast<unsigned char>(text[i + 1]));
    if (high < 0 || low < 0) return invalid();
    channels[channel] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

}  // namespace kelvorin::shell

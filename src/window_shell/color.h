#pragma once

// Colours as the window settings take them.

#include <cstdint>
#include <expected>
#include <string_view>

#include "window_shell/error.h"

namespace kelvorin::shell {

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 0xff;
  friend bool operator==(const Color&, const Color&) = default;
};

// Parses "#rrggbb" (alpha 0xff) or "#rrggbbaa", hexadecimal digits in either case. Anything
// else (no "#", another length, a non-hex digit, surrounding blanks) is an error. Pure.
std::expected<Color, Error> parse_color(std::string_view text);

}  // namespace kelvorin::shell

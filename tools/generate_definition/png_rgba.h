#pragma once

// Decodes a PNG file into raw, non-premultiplied RGBA pixels, rows from the top: the form
// in which the definition carries the default window icon.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace kelvorin::definition::generator {

struct RgbaPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

std::expected<RgbaPixels, std::string> decode_png_rgba(const std::string& path);

}  // namespace kelvorin::definition::generator

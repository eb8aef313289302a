#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::app_mark {

// Encodes straight-alpha RGBA pixels (four bytes per pixel, rows from the top) as a PNG of
// colour type 6, bit depth 8, not interlaced, holding only the IHDR, IDAT and IEND chunks:
// no colour profile, gamma or time stamp, so the same pixels always give the same bytes.
// rgba.size() must equal width * height * 4.
std::vector<std::uint8_t> encode_rgba_png(int width, int height,
                                          std::span<const std::uint8_t> rgba);

}  // namespace kelvorin::app_mark

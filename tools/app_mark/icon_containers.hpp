#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelvorin::app_mark {

// One square PNG image for an icon container.
struct IconImage {
  int size_px;
  std::span<const std::uint8_t> png;
};

// Packs PNG images into a Windows icon file: a 6-byte header, one 16-byte directory entry
// per image (a size of 256 is written as 0, as the format requires), then the PNG data in
// the same order. Every size must lie in 1..256.
std::vector<std::uint8_t> pack_ico(std::span<const IconImage> images);

// One element of a macOS icon family: a four-letter type such as "ic07" and its PNG.
struct IcnsElement {
  std::string_view type;
  std::span<const std::uint8_t> png;
};

// Packs elements into an icon family file: the magic "icns" and the big-endian length of the
// whole file, then each element as its type, its big-endian length including this 8-byte
// header, and its data.
std::vector<std::uint8_t> pack_icns(std::span<const IcnsElement> elements);

}  // namespace kelvorin::app_mark

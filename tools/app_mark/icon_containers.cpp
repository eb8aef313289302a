/*
 * Serialises already encoded PNG images into the Windows icon and icon family formats, writing
 * header fields through the byte appenders. pack_ico writes the whole directory before any image
 * data, so each entry's offset is worked out in advance from the PNG sizes. pack_icns sums the
 * file length first, because that length sits at the front of the file.
 */
#include "icon_containers.hpp"

#include <cassert>

#include "byte_output.hpp"

namespace kelvorin::app_mark {

std::vector<std::uint8_t> pack_ico(std::span<const IconImage> images) {
  constexpr std::uint32_t header_bytes = 6;
  constexpr std::uint32_t entry_bytes = 16;
  std::vector<std::uint8_t> out;
  put_u16_le(out, 0);  // reserved
  put_u16_le(out, 1);  // type: icon, not cursor
  put_u16_le(out, static_cast<std::uint32_t>(images.size()));

  // The first image starts after the header and every directory entry: with four images that is 6
  // + 4 × 16 = 70, and each later offset adds the previous PNG's size.
  auto offset = static_cast<std::uint32_t>(header_bytes + entry_bytes * images.size());
  for (const IconImage& image : images) {
    assert(image.size_px >= 1 && image.size_px <= 256);
    // A width byte only holds 0–255, so 256 is stored as 0.
    const auto side = static_cast<std::uint8_t>(image.size_px == 256 ? 0 : image.size_px);
    out.push_back(side);  // width
    out.push_back(side);  // height
    out.push_back(0);     // no palette
    out.push_back(0);     // reserved
    put_u16_le(out, 1);   // colour planes
    put_u16_le(out, 32);  // bits per pixel
    put_u32_le(out, static_cast<std::uint32_t>(image.png.size()));
    put_u32_le(out, offset);
    offset += static_cast<std::uint32_t>(image.png.size());
  }
  for (const IconImage& image : images) out.insert(out.end(), image.png.begin(), image.png.end());
  return out;
}

std::vector<std::uint8_t> pack_icns(std::span<const IcnsElement> elements) {
  constexpr std::uint32_t header_bytes = 8;
  std::uint32_t total = header_bytes;
  // Each element adds its own 8-byte type-and-length header plus its data to the total.
  for (const IcnsElement& e : elements) total += header_bytes + e.png.size();

  std::vector<std::uint8_t> out;
  out.reserve(total);
  put_tag(out, "icns");
  put_u32_be(out, total);
  for (const IcnsElement& e : elements) {
    put_tag(out, e.type);
    put_u32_be(out, static_cast<std::uint32_t>(header_bytes + e.png.size()));
    out.insert(out.end(), e.png.begin(), e.png.end());
  }
  return out;
}

}  // namespace kelvorin::app_mark

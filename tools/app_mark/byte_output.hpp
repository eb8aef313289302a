#pragma once

#include <cassert>
#include <cstdint>
#include <string_view>
#include <vector>

// Appenders for the fixed-width fields of the icon containers this tool writes: icon
// families are big-endian, the Windows icon directory is little-endian.
namespace kelvorin::app_mark {

inline void put_u16_le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put_u32_le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_u16_le(out, v & 0xffff);
  put_u16_le(out, v >> 16);
}

inline void put_u32_be(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Appends a four-letter chunk or element type. Byte by byte: GCC 12 reports a false overflow
// for a range insert into a growing vector.
inline void put_tag(std::vector<std::uint8_t>& out, std::string_view tag) {
  assert(tag.size() == 4);
  for (char c : tag) out.push_back(static_cast<std::uint8_t>(c));
}

}  // namespace kelvorin::app_mark

#include "rgba_png.hpp"

#include <zlib.h>

#include <array>
#include <cassert>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "byte_output.hpp"

namespace kelvorin::app_mark {
namespace {

constexpr std::size_t BYTES_PER_PIXEL = 4;
constexpr std::array<std::uint8_t, 8> SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type,
               std::span<const std::uint8_t> body) {
  put_u32_be(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t type_at = out.size();
  put_tag(out, type);
  out.insert(out.end(), body.begin(), body.end());
  // The CRC covers the type and the body, not the length.
  const uLong crc = crc32(0L, out.data() + type_at, static_cast<uInt>(4 + body.size()));
  put_u32_be(out, static_cast<std::uint32_t>(crc));
}

std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

// Filters one row with the given PNG filter type (0 none, 1 sub, 2 up, 3 average, 4 paeth).
// `above` is the previous unfiltered row, all zeros for the first row.
void filter_row(int type, std::span<const std::uint8_t> row, std::span<const std::uint8_t> above,
                std::span<std::uint8_t> out) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int a = i >= BYTES_PER_PIXEL ? row[i - BYTES_PER_PIXEL] : 0;
    const int b = above[i];
    const int c = i >= BYTES_PER_PIXEL ? above[i - BYTES_PER_PIXEL] : 0;
    int predicted = 0;
    switch (type) {
      case 1:
        predicted = a;
        break;
      case 2:
        predicted = b;
        break;
      case 3:
        predicted = (a + b) / 2;
        break;
      case 4:
        predicted = paeth(a, b, c);
        break;
      default:
        break;
    }
    out[i] = static_cast<std::uint8_t>(row[i] - predicted);
  }
}

// Picks each row's filter by the smallest sum of the filtered bytes read as signed values:
// the usual heuristic, which keeps the runs of flat colour and smooth gradients near zero.
std::vector<std::uint8_t> filtered_scanlines(int width, int height,
                                             std::span<const std::uint8_t> rgba) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * BYTES_PER_PIXEL;
  std::vector<std::uint8_t> out;
  out.reserve((row_bytes + 1) * height);
  const std::vector<std::uint8_t> zeros(row_bytes, 0);
  std::vector<std::uint8_t> candidate(row_bytes);
  std::vector<std::uint8_t> best(row_bytes);
  for (int y = 0; y < height; ++y) {
    const auto row = rgba.subspan(y * row_bytes, row_bytes);
    const auto above = y == 0 ? std::span<const std::uint8_t>(zeros)
                              : rgba.subspan((y - 1) * row_bytes, row_bytes);
    int best_type = 0;
    long best_cost = std::numeric_limits<long>::max();
    for (int type = 0; type <= 4; ++type) {
      filter_row(type, row, above, candidate);
      long cost = 0;
      for (std::uint8_t v : candidate) cost += std::abs(static_cast<std::int8_t>(v));
      if (cost < best_cost) {
        best_cost = cost;
        best_type = type;
        best.swap(candidate);
      }
    }
    out.push_back(static_cast<std::uint8_t>(best_type));
    out.insert(out.end(), best.begin(), best.end());
  }
  return out;
}

std::vector<std::uint8_t> deflate_all(std::span<const std::uint8_t> input) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib: deflateInit2 failed");
  }
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(input.size())));
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  const uLong written = stream.total_out;
  deflateEnd(&stream);
  // The buffer is deflateBound's worst case, so one call must finish the stream.
  if (status != Z_STREAM_END) throw std::runtime_error("zlib: deflate did not finish");
  out.resize(written);
  return out;
}

}  // namespace

std::vector<std::uint8_t> encode_rgba_png(int width, int height,
                                          std::span<const std::uint8_t> rgba) {
  assert(width > 0 && height > 0);
  assert(rgba.size() == static_cast<std::size_t>(width) * height * BYTES_PER_PIXEL);

  std::vector<std::uint8_t> header;
  put_u32_be(header, static_cast<std::uint32_t>(width));
  put_u32_be(header, static_cast<std::uint32_t>(height));
  constexpr std::uint8_t bit_depth = 8;
  constexpr std::uint8_t colour_type_rgba = 6;
  header.insert(header.end(),
                {bit_depth, colour_type_rgba, 0, 0, 0});  // deflate, adaptive, no interlace

  std::vector<std::uint8_t> png(SIGNATURE.begin(), SIGNATURE.end());
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", deflate_all(filtered_scanlines(width, height, rgba)));
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace kelvorin::app_mark

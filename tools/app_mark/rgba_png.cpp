#include "rgba_png.hpp"

#include <png.h>
#include <zlib.h>

#include <cassert>
#include <csetjmp>
#include <stdexcept>

namespace kelvorin::app_mark {
namespace {

constexpr std::size_t BYTES_PER_PIXEL = 4;

void append_to_vector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Owns the write structures; png_destroy_write_struct accepts a null info pointer.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;

  PngWriter() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) throw std::runtime_error("libpng: cannot create a writer");
    info = png_create_info_struct(png);
    if (info == nullptr) {
      png_destroy_write_struct(&png, nullptr);
      throw std::runtime_error("libpng: cannot create the image header");
    }
  }
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
};

}  // namespace

std::vector<std::uint8_t> encode_rgba_png(int width, int height,
                                          std::span<const std::uint8_t> rgba) {
  assert(width > 0 && height > 0);
  assert(rgba.size() == static_cast<std::size_t>(width) * height * BYTES_PER_PIXEL);

  std::vector<std::uint8_t> out;
  PngWriter writer;
  // libpng reports an error on standard error and jumps back here. Everything this frame
  // still uses after the jump was made before it.
  if (setjmp(png_jmpbuf(writer.png))) throw std::runtime_error("libpng could not write a PNG");
  png_set_write_fn(writer.png, &out, append_to_vector, nullptr);
  // libpng picks each row's filter by the smallest sum of the filtered bytes, as signed
  // values, which keeps flat colour and smooth gradients near zero. The zlib settings are
  // those the committed images were made with (libpng would take memory level 8 and
  // Z_FILTERED), so that remaking them changes no byte of their compressed data.
  png_set_filter(writer.png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_compression_level(writer.png, Z_BEST_COMPRESSION);
  png_set_compression_mem_level(writer.png, 9);
  png_set_compression_strategy(writer.png, Z_DEFAULT_STRATEGY);
  // One IDAT chunk: a buffer as large as the whole filtered image.
  png_set_compression_buffer_size(writer.png,
                                  (static_cast<png_size_t>(width) * BYTES_PER_PIXEL + 1) * height);
  png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(writer.png, writer.info);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * BYTES_PER_PIXEL;
  for (int y = 0; y < height; ++y) png_write_row(writer.png, rgba.data() + y * row_bytes);
  png_write_end(writer.png, nullptr);
  return out;
}

}  // namespace kelvorin::app_mark

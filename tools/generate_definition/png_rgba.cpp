/*
 * Decodes a PNG file with libpng's simplified API into packed 8-bit RGBA rows. On failure it
 * returns libpng's message prefixed with the path.
 */
#include "png_rgba.h"

#include <png.h>

namespace kelvorin::definition::generator {

std::expected<RgbaPixels, std::string> decode_png_rgba(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    return std::unexpected(path + ": " + image.message);
  }
  // 8-bit RGBA without the linear flag: sRGB values, alpha not multiplied in.
  image.format = PNG_FORMAT_RGBA;
  RgbaPixels pixels;
  pixels.width = image.width;
  pixels.height = image.height;
  // With the format set to RGBA this is width * height * 4 bytes; the row stride of 0 below asks
  // for packed rows.
  pixels.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) {
    std::string message = path + ": " + image.message;
    png_image_free(&image);
    return std::unexpected(std::move(message));
  }
  return pixels;
}

}  // namespace kelvorin::definition::generator

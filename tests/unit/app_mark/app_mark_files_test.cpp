// Reads the committed images as a strict consumer would: the window icon is decoded when the
// shell is built, the splash icon is served to the web view, and the containers go to
// installers, so a chunk, header or offset out of place breaks something downstream.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

const fs::path SOURCE_DIR = KELVORIN_SOURCE_DIR;

Bytes read_file(const fs::path& relative) {
  std::ifstream file(SOURCE_DIR / relative, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::uint32_t u32_be(ByteView b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

std::uint32_t u16_le(ByteView b, std::size_t at) { return b[at] | std::uint32_t{b[at + 1]} << 8; }

std::uint32_t u32_le(ByteView b, std::size_t at) { return u16_le(b, at) | u16_le(b, at + 2) << 16; }

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rgba;  // straight alpha, rows from the top

  const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const {
    return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  }
};

std::expected<Bytes, std::string> inflate_all(ByteView compressed, std::size_t expected_size) {
  Bytes out(expected_size + 1);  // one spare byte shows data past the expected end
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::unexpected("inflateInit failed");
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&stream, Z_FINISH);
  const std::size_t produced = stream.total_out;
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::unexpected("image data is not one complete zlib stream");
  if (produced != expected_size) {
    return std::unexpected("image data inflates to " + std::to_string(produced) +
                           " bytes, expected " + std::to_string(expected_size));
  }
  out.resize(produced);
  return out;
}

// Reverses the five PNG row filters in place, for four bytes per pixel.
std::expected<Bytes, std::string> unfilter(ByteView scanlines, std::uint32_t width,
                                           std::uint32_t height) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  Bytes out(row_bytes * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t type = scanlines[y * (row_bytes + 1)];
    if (type > 4)
      return std::unexpected("row " + std::to_string(y) + " has filter " + std::to_string(type));
    const std::uint8_t* in = &scanlines[y * (row_bytes + 1) + 1];
    std::uint8_t* row = &out[y * row_bytes];
    const std::uint8_t* above = y > 0 ? row - row_bytes : nullptr;
    for (std::size_t i = 0; i < row_bytes; ++i) {
      const int a = i >= 4 ? row[i - 4] : 0;
      const int b = above ? above[i] : 0;
      const int c = above && i >= 4 ? above[i - 4] : 0;
      int predicted = 0;
      if (type == 1) predicted = a;
      if (type == 2) predicted = b;
      if (type == 3) predicted = (a + b) / 2;
      if (type == 4) {
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = static_cast<std::uint8_t>(in[i] + predicted);
    }
  }
  return out;
}

// Decodes a PNG that must hold exactly IHDR, one or more IDAT and IEND, with valid CRCs,
// 8-bit RGBA, no interlace and no byte after IEND.
std::expected<Image, std::string> decode_core_rgba_png(ByteView png) {
  constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (png.size() < 8 || !std::equal(std::begin(signature), std::end(signature), png.begin())) {
    return std::unexpected("no PNG signature");
  }
  Image image;
  Bytes idat;
  std::vector<std::string> order;
  std::size_t at = 8;
  while (order.empty() || order.back() != "IEND") {
    if (at + 12 > png.size()) return std::unexpected("chunk header past the end of the file");
    const std::uint32_t length = u32_be(png, at);
    if (length > png.size() - at - 12)
      return std::unexpected("chunk body past the end of the file");
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    const ByteView body = png.subspan(at + 8, length);
    const uLong crc = crc32(0L, png.data() + at + 4, length + 4);
    if (crc != u32_be(png, at + 8 + length)) return std::unexpected("bad CRC in " + type);
    if (type == "IHDR") {
      if (length != 13) return std::unexpected("IHDR is not 13 bytes");
      image.width = u32_be(body, 0);
      image.height = u32_be(body, 4);
      const Bytes rest(body.begin() + 8, body.end());
      if (rest != Bytes{8, 6, 0, 0, 0}) {
        return std::unexpected("not 8-bit RGBA, standard compression and filters, no interlace");
      }
    } else if (type == "IDAT") {
      idat.insert(idat.end(), body.begin(), body.end());
    } else if (type == "IEND") {
      if (length != 0) return std::unexpected("IEND has a body");
    } else {
      return std::unexpected("extra chunk " + type);
    }
    order.push_back(type);
    at += 12 + length;
  }
  if (at != png.size()) return std::unexpected("bytes after IEND");
  if (order.size() < 3 || order.front() != "IHDR" ||
      std::any_of(order.begin() + 1, order.end() - 1, [](auto& t) { return t != "IDAT"; })) {
    return std::unexpected("chunks not in the order IHDR, IDAT…, IEND");
  }
  if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
    return std::unexpected("implausible size");
  }
  auto scanlines =
      inflate_all(idat, static_cast<std::size_t>(image.height) * (image.width * 4 + 1));
  if (!scanlines) return std::unexpected(scanlines.error());
  auto rgba = unfilter(*scanlines, image.width, image.height);
  if (!rgba) return std::unexpected(rgba.error());
  image.rgba = std::move(*rgba);
  return image;
}

struct MarkFile {
  const char* path;
  std::uint32_t size;
};

constexpr MarkFile MARK_FILES[] = {
    {"static/splash-icon.png", 128}, {"icons/32x32.png", 32},    {"icons/128x128.png", 128},
    {"icons/128x128@2x.png", 256},   {"icons/256x256.png", 256},
};

TEST(app_mark, PngFilesAreCoreRgbaImagesOfTheirSize) {
  for (const MarkFile& file : MARK_FILES) {
    SCOPED_TRACE(file.path);
    const auto image = decode_core_rgba_png(read_file(file.path));
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->width, file.size);
    EXPECT_EQ(image->height, file.size);
  }
  // The shell stores the window icon decoded, four bytes per pixel.
  EXPECT_EQ(decode_core_rgba_png(read_file("icons/32x32.png"))->rgba.size(), 4096u);
}

// Colours are sampled at design coordinates on the 128-unit grid, scaled to each file,
// at points that lie well inside one region at every size.
TEST(app_mark, PixelsShowTheMarkWithStraightAlpha) {
  for (const MarkFile& file : MARK_FILES) {
    SCOPED_TRACE(file.path);
    const auto image = decode_core_rgba_png(read_file(file.path));
    ASSERT_TRUE(image.has_value()) << image.error();
    const auto at = [&](double x, double y) {
      return image->pixel(static_cast<std::uint32_t>(x * file.size / 128.0),
                          static_cast<std::uint32_t>(y * file.size / 128.0));
    };
    const std::uint32_t last = file.size - 1;
    for (auto [x, y] : {std::pair{0u, 0u}, {last, 0u}, {0u, last}, {last, last}}) {
      EXPECT_EQ(image->pixel(x, y)[3], 0) << "corner " << x << "," << y << " not transparent";
    }
    EXPECT_EQ(image->pixel(file.size / 2, 0)[3], 255) << "top edge not opaque";

    const std::uint8_t* navy = at(16, 64);
    EXPECT_LE(navy[0], 0x10);
    EXPECT_LE(navy[1], 0x26);
    EXPECT_LE(navy[2], 0x42);
    EXPECT_EQ(navy[3], 255);

    const std::uint8_t* stem = at(44, 64);
    EXPECT_LE(stem[0], 0x40) << "letter is not mint (channels swapped?)";
    EXPECT_GE(stem[1], 0xe0);
    EXPECT_GE(stem[2], 0x90);
    EXPECT_LE(stem[2], 0xc8);

    const std::uint8_t* dot = at(92, 84);
    EXPECT_NEAR(dot[0], 0x23, 24);
    EXPECT_NEAR(dot[1], 0xa6, 24);
    EXPECT_NEAR(dot[2], 0x83, 24);

    // Only the rounded corners are partly transparent, and they keep the navy's full colour
    // there: premultiplied data left in the file would show them darker the fainter they are.
    int edge_pixels = 0;
    std::string first_off_colour;
    for (std::uint32_t y = 0; y < file.size; ++y) {
      for (std::uint32_t x = 0; x < file.size; ++x) {
        const std::uint8_t* p = image->pixel(x, y);
        if (p[3] == 0 || p[3] == 255) continue;
        ++edge_pixels;
        const bool is_navy = p[0] >= 0x09 && p[0] <= 0x10 && p[1] >= 0x1d && p[1] <= 0x25 &&
                             p[2] >= 0x32 && p[2] <= 0x41;
        if (!is_navy && first_off_colour.empty()) {
          first_off_colour =
              std::to_string(x) + "," + std::to_string(y) + " with alpha " + std::to_string(p[3]);
        }
      }
    }
    EXPECT_EQ(first_off_colour, "") << "edge pixel not navy";
    EXPECT_GT(edge_pixels, 0) << "corners are not smoothed";
  }
}

TEST(app_mark, LinuxThemeIconIsTheRetinaIcon) {
  EXPECT_EQ(read_file("icons/256x256.png"), read_file("icons/128x128@2x.png"));
}

TEST(app_mark, IcoDirectoryPointsAtPngImagesOfTheListedSizes) {
  const Bytes ico = read_file("icons/icon.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(u16_le(ico, 0), 0u);
  EXPECT_EQ(u16_le(ico, 2), 1u) << "not an icon resource";
  const std::uint32_t count = u16_le(ico, 4);
  ASSERT_EQ(count, 4u);
  ASSERT_GE(ico.size(), 6 + 16 * count);

  std::size_t data_end = 6 + 16 * count;
  const std::uint32_t expected_sizes[] = {16, 32, 48, 256};
  for (std::uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    const std::size_t entry = 6 + 16 * i;
    const std::uint32_t side = ico[entry] == 0 ? 256 : ico[entry];
    EXPECT_EQ(side, expected_sizes[i]);
    EXPECT_EQ(ico[entry + 1], ico[entry]) << "not square";
    EXPECT_EQ(u16_le(ico, entry + 4), 1u) << "planes";
    EXPECT_EQ(u16_le(ico, entry + 6), 32u) << "bits per pixel";
    const std::uint32_t length = u32_le(ico, entry + 8);
    const std::uint32_t offset = u32_le(ico, entry + 12);
    ASSERT_EQ(offset, data_end) << "images must follow the directory without gaps or overlap";
    ASSERT_LE(length, ico.size() - offset);
    data_end = offset + length;
    const auto image = decode_core_rgba_png(ByteView(ico).subspan(offset, length));
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->width, side);
    EXPECT_EQ(image->height, side);
  }
  EXPECT_EQ(data_end, ico.size());
}

TEST(app_mark, IcnsElementsTileTheFileAndHoldPngsOfTheirTypeSize) {
  const std::map<std::string, std::uint32_t> png_types = {
      {"icp4", 16},  {"icp5", 32},  {"ic11", 32},  {"ic12", 64},  {"ic07", 128},
      {"ic13", 256}, {"ic08", 256}, {"ic14", 512}, {"ic09", 512}, {"ic10", 1024},
  };
  const Bytes icns = read_file("icons/icon.icns");
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
  EXPECT_EQ(u32_be(icns, 4), icns.size());

  std::map<std::string, int> seen;
  std::size_t at = 8;
  while (at < icns.size()) {
    ASSERT_LE(at + 8, icns.size()) << "element header past the end";
    const std::string type(icns.begin() + at, icns.begin() + at + 4);
    SCOPED_TRACE(type);
    const std::uint32_t length = u32_be(icns, at + 4);
    ASSERT_GE(length, 8u);
    ASSERT_LE(length, icns.size() - at) << "element past the end";
    const auto size = png_types.find(type);
    ASSERT_NE(size, png_types.end()) << "not a PNG-backed element type";
    const auto image = decode_core_rgba_png(ByteView(icns).subspan(at + 8, length - 8));
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->width, size->second);
    EXPECT_EQ(image->height, size->second);
    ++seen[type];
    at += length;
  }
  EXPECT_EQ(at, icns.size());
  for (const char* required : {"ic07", "ic08", "ic09"}) {
    EXPECT_EQ(seen[required], 1) << required;
  }
}

TEST(app_mark, InstallerLicenceIsOneRtfGroup) {
  const Bytes rtf = read_file("nsis/license.rtf");
  const std::string text(rtf.begin(), rtf.end());
  ASSERT_TRUE(text.starts_with("{\\rtf1")) << "missing RTF header";
  int depth = 0;
  std::size_t closed_at = std::string::npos;
  for (std::size_t i = 0; i < text.size() && closed_at == std::string::npos; ++i) {
    if (text[i] == '\\') {
      ++i;  // an escaped brace or backslash is text
    } else if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}' && --depth == 0) {
      closed_at = i;
    }
  }
  ASSERT_NE(closed_at, std::string::npos) << "unbalanced braces";
  EXPECT_EQ(text.find_first_not_of("\r\n", closed_at + 1), std::string::npos)
      << "text after the document group";
  EXPECT_TRUE(std::ranges::all_of(text, [](unsigned char c) { return c < 0x80; }))
      << "RTF wants 7-bit text with escapes";
}

}  // namespace

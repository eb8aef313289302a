// Reads the committed images as a strict consumer would: the window icon is decoded when the
// shell is built, the splash icon is served to the web view, and the containers go to
// installers, so a chunk, header or offset out of place breaks something downstream.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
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

// What libpng reports while reading one image, and how far it read.
struct ReadState {
  ByteView png;
  std::size_t at = 0;
  std::vector<std::string> extra_chunks;
  std::string error;
};

void read_from_span(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (length > state->png.size() - state->at) png_error(png, "read past the end of the data");
  std::copy_n(state->png.begin() + state->at, length, data);
  state->at += length;
}

void record_error(png_structp png, png_const_charp message) {
  static_cast<ReadState*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

// Warnings count as failures too: libpng warns about what it repairs or skips.
void record_warning(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  if (state->error.empty()) state->error = std::string("warning: ") + message;
}

int record_chunk(png_structp png, png_unknown_chunkp chunk) {
  auto* state = static_cast<ReadState*>(png_get_user_chunk_ptr(png));
  state->extra_chunks.emplace_back(reinterpret_cast<const char*>(chunk->name), 4);
  return 1;
}

// Reads state->png into *image; false when libpng gave up (state->error says why). On its own
// so that nothing this frame changes after setjmp is read after the jump back.
bool read_png(png_structp png, png_infop info, png_infop end_info, ReadState* state, Image* image,
              std::vector<png_bytep>* rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_read_fn(png, state, read_from_span);
  // Benign errors (such as data past the end of the image stream) are errors here.
  png_set_benign_errors(png, 0);
  // Every chunk other than IHDR, PLTE, tRNS, IDAT and IEND goes to record_chunk.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, -1);
  png_set_read_user_chunk_fn(png, state, record_chunk);
  png_set_user_limits(png, 4096, 4096);
  png_read_info(png, info);
  if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGBA ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    state->error = "not 8-bit RGBA without interlace";
    return false;
  }
  image->width = png_get_image_width(png, info);
  image->height = png_get_image_height(png, info);
  image->rgba.resize(static_cast<std::size_t>(image->width) * image->height * 4);
  for (std::uint32_t y = 0; y < image->height; ++y) {
    rows->push_back(image->rgba.data() + static_cast<std::size_t>(y) * image->width * 4);
  }
  png_read_image(png, rows->data());
  png_read_end(png, end_info);
  if (png_get_valid(png, info, PNG_INFO_PLTE | PNG_INFO_tRNS) != 0) {
    state->extra_chunks.emplace_back("PLTE or tRNS");
  }
  return true;
}

// Decodes with libpng a PNG that must hold exactly IHDR, IDAT and IEND, 8-bit RGBA, no
// interlace and no byte after IEND. libpng checks the CRCs, the filters and the zlib stream.
std::expected<Image, std::string> decode_core_rgba_png(ByteView bytes) {
  ReadState state;
  state.png = bytes;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, record_error, record_warning);
  png_infop info = png_create_info_struct(png);
  png_infop end_info = png_create_info_struct(png);
  Image image;
  std::vector<png_bytep> rows;
  const bool read = read_png(png, info, end_info, &state, &image, &rows);
  png_destroy_read_struct(&png, &info, &end_info);
  if (!read || !state.error.empty()) return std::unexpected(state.error);
  if (!state.extra_chunks.empty()) return std::unexpected("extra chunk " + state.extra_chunks[0]);
  if (state.at != bytes.size()) return std::unexpected("bytes after IEND");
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

// The reader must be as strict as its comment says, or the tests above prove little.
TEST(app_mark, ReaderRefusesExtraChunksTrailingBytesAndDamage) {
  const Bytes good = read_file("icons/32x32.png");
  ASSERT_TRUE(decode_core_rgba_png(good).has_value());
  constexpr std::size_t AFTER_IHDR = 8 + 12 + 13;
  const auto with_chunk = [&](std::string_view type, Bytes body) {
    Bytes chunk;
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(body.size() >> shift & 0xff);
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), body.begin(), body.end());
    const uLong crc = crc32(0L, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(crc >> shift & 0xff);
    Bytes png = good;
    png.insert(png.begin() + AFTER_IHDR, chunk.begin(), chunk.end());
    return png;
  };
  Bytes trailing = good;
  trailing.push_back(0);
  Bytes damaged = good;
  damaged[AFTER_IHDR + 8 + 20] ^= 0x10;  // inside the image data
  const std::pair<const char*, Bytes> cases[] = {
      {"gamma chunk", with_chunk("gAMA", {0, 0, 0xb1, 0x8f})},
      {"private chunk", with_chunk("prVt", {1, 2, 3})},
      {"byte after IEND", trailing},
      {"damaged image data", damaged},
      {"cut short", Bytes(good.begin(), good.end() - 20)},
  };
  for (const auto& [name, png] : cases) {
    EXPECT_FALSE(decode_core_rgba_png(png).has_value()) << name;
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

#include "app_mark.hpp"

#include <array>
#include <cassert>
#include <cmath>
#include <numbers>
#include <span>

namespace kelvorin::app_mark {
namespace {

struct Rgb {
  double r, g, b;
};

constexpr Rgb hex(std::uint32_t v) {
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

constexpr double CORNER_RADIUS = 24.0;
constexpr Rgb NAVY_TOP_LEFT = hex(0x0e233f);
constexpr Rgb NAVY_BOTTOM_RIGHT = hex(0x0b1f34);
constexpr Rgb MINT_TOP_LEFT = hex(0x30ffba);
constexpr Rgb MINT_BOTTOM = hex(0x01e69a);
constexpr Rgb DOT_MINT = hex(0x23a683);

// The letter's box: x 34–94, y 27–101 in design units, centred in the square.
constexpr double K_LEFT = 34.0;
constexpr double K_TOP = 27.0;
constexpr double K_RIGHT = 94.0;
constexpr double K_BOTTOM = 101.0;

struct Point {
  double x, y;
};

// One outline for the whole K, clockwise from the stem's top left. Arm and leg are mirror
// images about the letter's horizontal centre line: both have a 1.2 slope and a horizontal
// cut 24 units wide, which gives diagonals about 18 units thick against a 20-unit stem, the
// usual optical balance of a heavy geometric face. Tracing the union as one polygon keeps
// antialiasing free of seams where the strokes meet.
constexpr double STEM_RIGHT = 54.0;
constexpr double DIAGONAL_CUT = 24.0;
constexpr double SLOPE = 1.2;
constexpr double NOTCH_HALF = (K_BOTTOM - K_TOP) / 2.0 / SLOPE;  // from K_RIGHT to the notch
constexpr double CROTCH_DEPTH = (K_RIGHT - DIAGONAL_CUT - STEM_RIGHT) * SLOPE;

constexpr std::array<Point, 11> K_OUTLINE{{
    {K_LEFT, K_TOP},
    {STEM_RIGHT, K_TOP},
    {STEM_RIGHT, K_TOP + CROTCH_DEPTH},
    {K_RIGHT - DIAGONAL_CUT, K_TOP},
    {K_RIGHT, K_TOP},
    {K_RIGHT - NOTCH_HALF, (K_TOP + K_BOTTOM) / 2.0},
    {K_RIGHT, K_BOTTOM},
    {K_RIGHT - DIAGONAL_CUT, K_BOTTOM},
    {STEM_RIGHT, K_BOTTOM - CROTCH_DEPTH},
    {STEM_RIGHT, K_BOTTOM},
    {K_LEFT, K_BOTTOM},
}};

// The dot covers pixels 86–97 across and 78–89 down: 12 units wide, clear of the leg.
constexpr Point DOT_CENTRE{92.0, 84.0};
constexpr double DOT_RADIUS = 6.0;

void add_rounded_square(cairo_t* cr, double size, double radius) {
  constexpr double quarter = std::numbers::pi / 2.0;
  cairo_new_sub_path(cr);
  cairo_arc(cr, size - radius, radius, radius, -quarter, 0.0);
  cairo_arc(cr, size - radius, size - radius, radius, 0.0, quarter);
  cairo_arc(cr, radius, size - radius, radius, quarter, 2.0 * quarter);
  cairo_arc(cr, radius, radius, radius, 2.0 * quarter, 3.0 * quarter);
  cairo_close_path(cr);
}

void fill_with_gradient(cairo_t* cr, Point from, Rgb start, Point to, Rgb end) {
  cairo_pattern_t* gradient = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
  cairo_pattern_add_color_stop_rgb(gradient, 0.0, start.r, start.g, start.b);
  cairo_pattern_add_color_stop_rgb(gradient, 1.0, end.r, end.g, end.b);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
}

// How far to shift the glyph, in device pixels, so that the stem's left edge and the
// letter's top fall on pixel boundaries. At 128 px and its multiples the shift is zero;
// at 32 px it turns the stem from a blur of half-covered columns into a crisp bar.
Point pixel_snap(double scale) {
  return {std::round(K_LEFT * scale) - K_LEFT * scale, std::round(K_TOP * scale) - K_TOP * scale};
}

// Paints the whole square without rounding its corners: the gradient face, the letter and
// the dot. The callers decide where the corners cut it off.
void paint_face(cairo_t* cr, int size_px) {
  const double scale = size_px / DESIGN_SIZE;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

  cairo_save(cr);
  cairo_scale(cr, scale, scale);
  cairo_rectangle(cr, 0.0, 0.0, DESIGN_SIZE, DESIGN_SIZE);
  fill_with_gradient(cr, {0.0, 0.0}, NAVY_TOP_LEFT, {DESIGN_SIZE, DESIGN_SIZE}, NAVY_BOTTOM_RIGHT);
  cairo_restore(cr);

  const Point snap = pixel_snap(scale);
  cairo_translate(cr, snap.x, snap.y);
  cairo_scale(cr, scale, scale);

  cairo_move_to(cr, K_OUTLINE.front().x, K_OUTLINE.front().y);
  for (const Point& p : std::span(K_OUTLINE).subspan(1)) cairo_line_to(cr, p.x, p.y);
  cairo_close_path(cr);
  fill_with_gradient(cr, {K_LEFT, K_TOP}, MINT_TOP_LEFT, {(K_LEFT + K_RIGHT) / 2.0, K_BOTTOM},
                     MINT_BOTTOM);

  cairo_new_sub_path(cr);
  cairo_arc(cr, DOT_CENTRE.x, DOT_CENTRE.y, DOT_RADIUS, 0.0, 2.0 * std::numbers::pi);
  cairo_set_source_rgb(cr, DOT_MINT.r, DOT_MINT.g, DOT_MINT.b);
  cairo_fill(cr);
  cairo_restore(cr);
}

void add_outline(cairo_t* cr, int size_px) {
  cairo_save(cr);
  cairo_scale(cr, size_px / DESIGN_SIZE, size_px / DESIGN_SIZE);
  add_rounded_square(cr, DESIGN_SIZE, CORNER_RADIUS);
  cairo_restore(cr);
}

}  // namespace

void draw_app_mark(cairo_t* cr, int size_px) {
  assert(size_px > 0);
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  add_outline(cr, size_px);
  cairo_clip(cr);
  paint_face(cr, size_px);
  cairo_restore(cr);
}

std::vector<std::uint8_t> render_app_mark_rgba(int size_px) {
  assert(size_px > 0);
  // Colour and coverage are rendered apart and joined as straight alpha. Dividing a
  // premultiplied render by its alpha would lose most of the colour of the faintest edge
  // pixels; here every edge pixel keeps the exact navy beneath it.
  cairo_surface_t* colour = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size_px, size_px);
  cairo_t* cr = cairo_create(colour);
  paint_face(cr, size_px);
  cairo_destroy(cr);
  cairo_surface_flush(colour);

  cairo_surface_t* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, size_px, size_px);
  cr = cairo_create(coverage);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  add_outline(cr, size_px);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(coverage);

  const unsigned char* colour_data = cairo_image_surface_get_data(colour);
  const int colour_stride = cairo_image_surface_get_stride(colour);
  const unsigned char* coverage_data = cairo_image_surface_get_data(coverage);
  const int coverage_stride = cairo_image_surface_get_stride(coverage);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size_px) * size_px * 4);
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < size_px; ++y) {
    // RGB24 pixels are native-endian 32-bit words 0x00RRGGBB.
    const auto* colour_row =
        reinterpret_cast<const std::uint32_t*>(colour_data + y * colour_stride);
    const unsigned char* alpha_row = coverage_data + y * coverage_stride;
    for (int x = 0; x < size_px; ++x) {
      const std::uint8_t alpha = alpha_row[x];
      // Fully transparent pixels carry no colour, which also keeps the file small.
      const std::uint32_t rgb = alpha == 0 ? 0 : colour_row[x];
      *out++ = static_cast<std::uint8_t>(rgb >> 16);
      *out++ = static_cast<std::uint8_t>(rgb >> 8);
      *out++ = static_cast<std::uint8_t>(rgb);
      *out++ = alpha;
    }
  }
  cairo_surface_destroy(coverage);
  cairo_surface_destroy(colour);
  return rgba;
}

}  // namespace kelvorin::app_mark

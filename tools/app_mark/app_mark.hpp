#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace kelvorin::app_mark {

// The mark is designed on a 128-unit square; every size is drawn from the same vector
// geometry, so small icons are rendered, not downscaled.
inline constexpr double DESIGN_SIZE = 128.0;

// Paints the app mark over the square (0, 0)–(size_px, size_px) of `cr`'s user space:
// the rounded navy square, the letter K and the dot. Outside the rounded corners nothing is
// painted, so on a cleared surface those pixels stay fully transparent. Leaves `cr`'s state
// as it found it.
void draw_app_mark(cairo_t* cr, int size_px);

// Renders the mark at size_px by size_px and returns its pixels as straight (not
// premultiplied) RGBA, four bytes per pixel, rows from the top. size_px must be positive.
std::vector<std::uint8_t> render_app_mark_rgba(int size_px);

}  // namespace kelvorin::app_mark

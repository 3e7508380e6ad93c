// The drawn menu's colours: a light pane with a darker line around it, readable on any
// wallpaper, and a soft blue highlight.
#pragma once

#include <cairo.h>

#include <cstdint>

namespace wisplet::platform::drawn::menu_style {

inline constexpr std::uint32_t kBackground = 0xFBFBFB;
inline constexpr std::uint32_t kBorder = 0x9A9A9A;
inline constexpr std::uint32_t kText = 0x1F1F1F;
inline constexpr std::uint32_t kSeparator = 0xD9D9D9;
inline constexpr std::uint32_t kHighlight = 0xD4E6FA;
inline constexpr std::uint32_t kHighlightEdge = 0x8DBBEB;
inline constexpr std::uint32_t kMark = 0x1F1F1F;
inline constexpr std::uint32_t kArrow = 0x4A4A4A;
inline constexpr std::uint32_t kArrowDisabled = 0xC4C4C4;

inline void SetColour(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                       (rgb & 0xff) / 255.0);
}

// A rectangle with corners of the given radius.
inline void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  const double pi = 3.14159265358979323846;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
  cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
  cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

}  // namespace wisplet::platform::drawn::menu_style

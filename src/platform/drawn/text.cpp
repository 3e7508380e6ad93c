// Fonts and text layouts: pango on cairo, with fontconfig choosing the faces.
#include "platform/drawn/text.h"

#include "platform/drawn/font_pages.h"
#include "platform/drawn/image.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>

namespace wisplet::platform::drawn {
namespace {

// Turns font requests into pango layouts at one DPI, measures them in pixels and paints them
// through cairo. A Text owns the font map, the context and the FontPages that its Layouts work
// with, so it must outlive them. A Layout calls FontPages::Before ahead of the first measurement
// or drawing of its text, and After once that text is drawn, replaced or destroyed; measured_
// keeps the two calls paired.
struct WindowsFace {
  const char* face;
  const char* substitutes;  // the last one is what fontconfig falls back to where none is
};

constexpr WindowsFace kWindowsFaces[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic,VL PGothic,Noto Sans CJK JP,sans-serif"},
    {"MS PGothic", "IPAPGothic,VL PGothic,Noto Sans CJK JP,sans-serif"},
    {"ＭＳ ゴシック", "IPAGothic,VL Gothic,Noto Sans Mono CJK JP,sans-serif"},
    {"MS Gothic", "IPAGothic,VL Gothic,Noto Sans Mono CJK JP,sans-serif"},
    {"ＭＳ Ｐ明朝", "IPAPMincho,IPAMincho,Noto Serif CJK JP,serif"},
    {"MS PMincho", "IPAPMincho,IPAMincho,Noto Serif CJK JP,serif"},
    {"ＭＳ 明朝", "IPAMincho,IPAPMincho,Noto Serif CJK JP,serif"},
    {"MS Mincho", "IPAMincho,IPAPMincho,Noto Serif CJK JP,serif"},
    {"Times New Roman", "Liberation Serif,Tinos,DejaVu Serif,serif"},
};

// The menu's own kind of text: kana, kanji, digits and Latin letters.
constexpr const char* kSample = "設定出現数位置動き速度お気に入りバージョン情報終了 135 Aa";

}  // namespace

FontSpec MenuFont() { return {"sans-serif", 9, false}; }

// The face must match a table entry exactly to be replaced. "Times New Roman" with 0 points
// becomes the Liberation Serif list at 9 points.
FontSpec DialogFont(const platform::DialogFont& font) {
  FontSpec chosen{font.face, font.points > 0 ? font.points : 9, font.bold};
  for (const WindowsFace& f : kWindowsFaces) {
    if (font.face == f.face) chosen.families = f.substitutes;
  }
  // A single name gets a generic family behind it: "Arial" becomes "Arial,sans-serif", and an
  // empty name just "sans-serif". The table's lists contain commas and already end in a generic
  // family, so they stay as they are.
  if (chosen.families.empty() || chosen.families.find(',') == std::string::npos)
    chosen.families += chosen.families.empty() ? "sans-serif" : ",sans-serif";
  return chosen;
}

// A NaN, infinite or out-of-range DPI falls back to 96. The context is made from the font map, so
// fontMap_ has to be declared before context_ in the class.
Text::Text(double dpi)
    : dpi_(std::isfinite(dpi) && dpi >= 24 && dpi <= 960 ? dpi : 96),
      fontMap_(pango_cairo_font_map_new()),
      context_(pango_font_map_create_context(fontMap_)),
      fontPages_(std::make_unique<FontPages>()) {
  pango_cairo_context_set_resolution(context_, dpi_);
  pango_context_set_language(context_, pango_language_from_string("ja"));
  // Grey antialiasing with slight hinting and whole-pixel metrics: crisp on any screen and on
  // any surface, whatever order its subpixels have.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);
}

Text::~Text() {
  // Reset by hand because members are destroyed only after this body, when the context and font
  // map would already have been let go.
  fontPages_.reset();
  g_object_unref(context_);
  g_object_unref(fontMap_);
}

void Text::ReleaseFontPages() const { fontPages_->Release(); }

// At 120 DPI a length of 30 gives 37.5 and rounds to 38; at 24 DPI a length of 1 gives 0.25, which
// is raised to 1 so that thin lines do not vanish.
int Text::Px(double pixels96) const {
  if (pixels96 <= 0) return 0;
  const int px = static_cast<int>(std::lround(pixels96 * dpi_ / 96.0));
  return px < 1 ? 1 : px;
}

void Text::Prepare() {
  Layout sample(*this, MenuFont());
  sample.SetText(kSample, true);
  // One pixel is enough: the picture is thrown away, and only the font loading and shaping that
  // drawing causes are wanted.
  Image scratch(1, 1);
  Painter painter(scratch);
  sample.Draw(*painter, 0, 0, 0);
}

Layout::Layout(const Text& text, const FontSpec& font)
    : text_(&text), layout_(pango_layout_new(text.Context())) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, font.families.c_str());
  // The size is in points times PANGO_SCALE, so 9 points are passed as 9216; the context's
  // resolution turns them into pixels, 12 at 96 DPI.
  pango_font_description_set_size(description,
                                  static_cast<gint>(std::lround(font.points * PANGO_SCALE)));
  pango_font_description_set_weight(description,
                                    font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout_, description);
  // The layout keeps its own copy of the description, so this one is freed here.
  pango_font_description_free(description);
}

Layout::~Layout() {
  if (layout_ == nullptr) return;
  if (measured_) Done();
  g_object_unref(layout_);
}

// A pending After passes to the new object with measured_. The null layout_ makes the source's
// destructor return early, so nothing is released twice.
Layout::Layout(Layout&& other) noexcept
    : text_(other.text_), layout_(other.layout_), measured_(other.measured_) {
  other.layout_ = nullptr;
}

void Layout::Done() const {
  measured_ = false;
  text_->fontPages_->After(layout_);
}

void Layout::SetText(std::string_view utf8, bool singleLine) {
  // Must come before the text changes, so that After sees the layout with the text Before was
  // given.
  if (measured_) Done();
  gchar* valid = g_utf8_make_valid(utf8.data(), static_cast<gssize>(utf8.size()));
  pango_layout_set_text(layout_, valid, -1);
  g_free(valid);
  pango_layout_set_single_paragraph_mode(layout_, singleLine);
  pango_layout_set_ellipsize(layout_, singleLine ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
  pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
}

void Layout::SetWidth(int pixels) {
  // Pango counts 1024 units to a pixel, so 100 becomes 102400. With -1 there is no width, and
  // neither wrapping nor the ellipsis takes effect.
  pango_layout_set_width(layout_, pixels > 0 ? pixels * PANGO_SCALE : -1);
}

void Layout::Ready() const {
  if (measured_) return;
  text_->fontPages_->Before(layout_);
  measured_ = true;
}

int Layout::Width() const {
  Ready();
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout_, &w, &h);
  return w;
}

int Layout::Height() const {
  Ready();
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout_, &w, &h);
  return h;
}

int Layout::Baseline() const {
  Ready();
  // Pango units are rounded to the nearest pixel: 13824, which is 13.5 pixels, gives 14.
  return PANGO_PIXELS(pango_layout_get_baseline(layout_));
}

void Layout::Draw(cairo_t* cr, double x, double y, std::uint32_t rgb) const {
  Ready();
  cairo_save(cr);
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                       (rgb & 0xff) / 255.0);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout_);
  cairo_restore(cr);
  // Measuring again after this starts a new Before and After pair, so callers do best to measure
  // first and draw last.
  Done();
}

}  // namespace wisplet::platform::drawn

// Text for the drawn menus and dialogs: one pango context at the desktop's DPI whose fonts
// fontconfig chooses for Japanese, and single layouts of captions and labels in it.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoLayout PangoLayout;

namespace wisplet::platform::drawn {

// A font as pango takes it: a comma-separated list of families, best first.
struct FontSpec {
  std::string families;
  double points = 9;
  bool bold = false;
};

// The menu's captions: the desktop's sans-serif face, as fontconfig gives it for Japanese.
FontSpec MenuFont();
// The face a dialog names, or the Debian fonts that stand in for a Windows face (metric-alike
// ones first, so that the dialog's lines fit their labels as on Windows).
FontSpec DialogFont(const platform::DialogFont& font);

class FontPages;
class Layout;

// The text of every picture drawn at one DPI. A backend keeps one for as long as the DPI
// holds: the fonts it has loaded and shaped stay loaded for the next menu.
class Text {
 public:
  explicit Text(double dpi);
  ~Text();
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;

  double Dpi() const { return dpi_; }
  // Device pixels of a length that is `pixels96` at 96 DPI, rounded, never below 1 for a
  // length above 0: the menus and dialogs keep their proportions at every DPI.
  int Px(double pixels96) const;
  // Loads the menu's font and shapes the menu's kind of text once, so that the first menu
  // finds both ready; a backend may call it when it is idle before any menu.
  void Prepare();
  PangoContext* Context() const { return context_; }
  // Lets go of the font files' pages that the texts since the last time touched; called once
  // a picture is drawn, so that what the next one needs does not add to them.
  void ReleaseFontPages() const;

 private:
  friend class Layout;

  double dpi_;
  PangoFontMap* fontMap_;
  PangoContext* context_;
  std::unique_ptr<FontPages> fontPages_;
};

// One paragraph of text in one font.
class Layout {
 public:
  Layout(const Text& text, const FontSpec& font);
  ~Layout();
  Layout(Layout&& other) noexcept;
  Layout& operator=(Layout&&) = delete;
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  // The text as it is shown; bytes that are no UTF-8 show as U+FFFD, and line breaks inside
  // a single-line text show as a mark rather than starting a line.
  void SetText(std::string_view utf8, bool singleLine);
  // Wrapped at word boundaries to this width (pixels), or cut with an ellipsis when the text
  // is single-line; 0 or less: as wide as the text.
  void SetWidth(int pixels);
  int Width() const;   // logical extent, pixels
  int Height() const;  // pixels
  int Baseline() const;  // pixels from the top to the first line's baseline
  // Draws it with its top-left corner at (x, y) in the colour 0xRRGGBB.
  void Draw(cairo_t* cr, double x, double y, std::uint32_t rgb) const;

 private:
  // Before the text is first measured or drawn: the faces it brings are readied.
  void Ready() const;
  // Once the text has been measured or drawn, the font files' pages it touched may go.
  void Done() const;

  const Text* text_;
  PangoLayout* layout_;
  mutable bool measured_ = false;  // since the text was set or last drawn
};

}  // namespace wisplet::platform::drawn

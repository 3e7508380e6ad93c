// Drawing a dialog's parts and handling its button.
#include "platform/drawn/dialog_view.h"

#include <algorithm>
#include <cmath>

#include "platform/drawn/menu_style.h"

namespace wisplet::platform::drawn {

using menu_style::SetColour;

// Collects the buttons into two vectors that grow together, so one index serves both: with parts
// Image, Label, Button, the button has index 0 and buttonParts_[0] is 2. The Text is held by
// reference and must outlive the view.
DialogView::DialogView(DialogLayout layout, const Text& text)
    : layout_(std::move(layout)), text_(text) {
  for (std::size_t i = 0; i < layout_.parts.size(); ++i) {
    const DialogPart& part = layout_.parts[i];
    if (part.kind != DialogPart::Kind::Button) continue;
    // Taken before the button is added, so the size is the index it is about to get. With several
    // default buttons the last one has the focus, and with none the first.
    if (part.isDefault) focus_ = buttons_.size();
    buttonParts_.push_back(i);
    buttons_.emplace_back(text_, part.font, part.text, part.place);
  }
}

// Draws only when an event has changed something or nothing has been drawn yet. The same Image is
// reused for each redraw, so a caller that needs the old pixels must have copied them.
const Image& DialogView::Picture() {
  if (dirty_ || picture_ == nullptr) Draw();
  return *picture_;
}

bool DialogView::ButtonPressed() const {
  return std::any_of(buttons_.begin(), buttons_.end(),
                     [](const PushButton& b) { return b.Pressed(); });
}

// Takes an index into buttons_, not into the parts. It only marks the dialog closed, and the
// backend closes the window when it sees Closed().
void DialogView::Click(std::size_t button) {
  if (layout_.parts[buttonParts_[button]].closesDialog) closed_ = true;
}

// Each button hears of the motion, so the one the pointer left can change along with the one it
// entered. The dirty flag gathers changes until the next Draw(), while the result speaks of this
// event alone.
bool DialogView::Motion(int x, int y) {
  bool changed = false;
  for (PushButton& b : buttons_) b.PointerMotion(x, y, &changed);
  dirty_ = dirty_ || changed;
  return changed;
}

bool DialogView::Press(int button, int x, int y) {
  if (closed_ || button != kButtonLeft) return false;
  bool changed = false;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i].PointerPress(x, y, &changed);
    // The button that went down takes the keyboard focus. That counts as a change even if the
    // button reported none, because Draw() passes the focus on to the buttons.
    if (buttons_[i].Pressed() && focus_ != i) {
      focus_ = i;
      changed = true;
    }
  }
  dirty_ = dirty_ || changed;
  return changed;
}

bool DialogView::Release(int button, int x, int y) {
  if (closed_ || button != kButtonLeft) return false;
  bool changed = false;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    // The button decides whether the release completes a click; a release that does not may still
    // change the picture.
    if (buttons_[i].PointerRelease(x, y, &changed)) Click(i);
  }
  dirty_ = dirty_ || changed;
  return changed;
}

// The check for no buttons must come first, because focus_ is 0 even then and would index an empty
// vector.
bool DialogView::KeyPress(Key key) {
  if (closed_ || buttons_.empty()) return false;
  bool changed = false;
  switch (key) {
    // Enter follows the default flag and not the focus, and acts on the key press. It leaves
    // changed false, so a backend must look at Closed() after the event and not rely on the
    // result.
    case Key::Enter:
      for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (layout_.parts[buttonParts_[i]].isDefault) Click(i);
      }
      break;
    case Key::Space:
      buttons_[focus_].SpaceDown(&changed);
      break;
    default:
      break;  // Esc included: no button cancels the dialog
  }
  dirty_ = dirty_ || changed;
  return changed;
}

// Space clicks on its release, in contrast to Enter, and goes to whichever button has the focus at
// that moment.
bool DialogView::KeyRelease(Key key) {
  if (closed_ || buttons_.empty() || key != Key::Space) return false;
  bool changed = false;
  if (buttons_[focus_].SpaceUp(&changed)) Click(focus_);
  dirty_ = dirty_ || changed;
  return changed;
}

// A change of the active state alone needs a redraw, as the focus is drawn only while active. On
// losing the keyboard the presses are abandoned here, since their release may go to another
// window.
bool DialogView::SetActive(bool active) {
  bool changed = active != active_;
  active_ = active;
  if (!active)
    for (PushButton& b : buttons_) b.Abandon(&changed);
  dirty_ = dirty_ || changed;
  return changed;
}

namespace {

// A built-in picture as a cairo surface (premultiplied).
Image FromBuiltin(const assets::BuiltinImage& source) {
  // Cairo requires a flush before its pixels are written directly and a dirty mark afterwards.
  // Rows are found through the stride in bytes, which may be more than four times the width.
  Image image(source.width, source.height);
  cairo_surface_t* s = image.Surface();
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < source.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < source.width; ++x) {
      const std::uint32_t argb =
          source.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(source.width) +
                        static_cast<std::size_t>(x)];
      const std::uint32_t a = argb >> 24;
      // Multiplies a channel by alpha with rounding: 200 at alpha 128 gives 25727 / 255 = 100. The
      // result never exceeds alpha, as premultiplied pixels require, because 255 gives exactly a.
      const auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (mul((argb >> 16) & 0xff) << 16) | (mul((argb >> 8) & 0xff) << 8) |
               mul(argb & 0xff);
    }
  }
  cairo_surface_mark_dirty(s);
  return image;
}

// The clip keeps artwork larger than its place from covering its neighbours. The move to the
// place's corner comes before the scaling, so the corner stays fixed at any scale.
void DrawPicture(cairo_t* cr, const DialogPart& part, double dpi) {
  if (part.picture.pixels == nullptr || part.picture.width <= 0) return;
  const Image source = FromBuiltin(part.picture);
  cairo_save(cr);
  cairo_rectangle(cr, part.place.x, part.place.y, part.place.width, part.place.height);
  cairo_clip(cr);
  cairo_translate(cr, part.place.x, part.place.y);
  double scale;
  if (part.pixelArt) {
    // Whole blocks, so that every pixel of the artwork stays a sharp square, as many as the
    // DPI asks for and the place holds.
    const int fits = std::min(part.place.width / part.picture.width,
                              part.place.height / part.picture.height);
    // A 32 by 32 icon in a 70 by 64 place fits twice; at 192 DPI it is drawn at 2, at 96 DPI at 1.
    // Where the place is smaller than the picture, fits is 0 and the scale stays 1, with the
    // excess clipped.
    scale = std::max(1.0, std::min(std::round(dpi / 96.0), static_cast<double>(fits)));
  } else {
    // The width sets the scale for both directions, which keeps the proportions; anything taller
    // than the place is clipped.
    scale = static_cast<double>(part.place.width) / part.picture.width;
  }
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, source.Surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr),
                           part.pixelArt ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace

void DialogView::Draw() {
  if (picture_ == nullptr) picture_ = std::make_unique<Image>(layout_.width, layout_.height);
  Painter painter(*picture_);
  cairo_t* cr = *painter;
  SetColour(cr, layout_.background);
  cairo_paint(cr);
  // Counts the buttons met so far. The constructor walked the parts in the same order, so this
  // index always matches the part being drawn.
  std::size_t button = 0;
  for (const DialogPart& part : layout_.parts) {
    switch (part.kind) {
      case DialogPart::Kind::Image:
        DrawPicture(cr, part, text_.Dpi());
        break;
      case DialogPart::Kind::Label: {
        drawn::Layout label(text_, part.font);
        label.SetText(part.text, false);
        label.SetWidth(part.place.width);
        cairo_save(cr);
        cairo_rectangle(cr, part.place.x, part.place.y, part.place.width, part.place.height);
        cairo_clip(cr);
        label.Draw(cr, part.place.x, part.place.y, 0x000000);
        cairo_restore(cr);
        break;
      }
      case DialogPart::Kind::Button:
        buttons_[button].Draw(cr, active_ && button == focus_, part.isDefault);
        ++button;
        break;
      case DialogPart::Kind::Line: {
        // A line of t pixels covers the rows from its place less half of t, as the window
        // layer draws thick lines; later lines are drawn over earlier ones.
        const int t = std::max(1, part.thickness);
        // With t = 3 and a place at y = 10, the rows are 9, 10 and 11; with t = 4 they are 8 to
        // 11.
        const int top = part.place.y - t / 2;
        SetColour(cr, part.colour);
        // A height of 0 makes the line horizontal. Any other height makes it vertical, centred on
        // its x, with its width ignored. The minimum length of 1 keeps a line without length
        // visible.
        if (part.place.height == 0) {
          cairo_rectangle(cr, part.place.x, top, std::max(part.place.width, 1), t);
        } else {
          cairo_rectangle(cr, part.place.x - t / 2, part.place.y, t, std::max(part.place.height, 1));
        }
        cairo_fill(cr);
        break;
      }
    }
  }
  dirty_ = false;
  text_.ReleaseFontPages();
}

}  // namespace wisplet::platform::drawn

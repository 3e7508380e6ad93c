// The drawn push button.
#include "platform/drawn/push_button.h"

#include <algorithm>
#include <cmath>

#include "platform/drawn/menu_style.h"

namespace wisplet::platform::drawn {

using menu_style::RoundedRect;
using menu_style::SetColour;

// Keeps the state of one button and turns pointer and Space events into clicks, which are reported
// when the input is let go, not when it goes down. Pointer and Space are tracked apart, and the
// pressed look is worked out again from both after each event, so letting go of one leaves the
// button down while the other holds it. Draw reads that look and changes nothing. The Text is kept
// by reference and must outlive the button.
PushButton::PushButton(const Text& text, const FontSpec& font, std::string caption,
                       ScreenRect place)
    : text_(text), font_(font), caption_(std::move(caption)), place_(place) {}

bool PushButton::Inside(int x, int y) const {
  return x >= place_.x && y >= place_.y && x < place_.Right() && y < place_.Bottom();
}

void PushButton::SetPressed(bool pressed, bool* changed) {
  // The flag is raised here but never cleared, so the caller sets it to false first and may
  // collect several calls in one flag.
  if (pressed_ != pressed) *changed = true;
  pressed_ = pressed;
}

bool PushButton::PointerPress(int x, int y, bool* changed) {
  if (!Inside(x, y)) return false;
  pointerHeld_ = true;
  SetPressed(true, changed);
  return false;
}

void PushButton::PointerMotion(int x, int y, bool* changed) {
  // While the pointer is held, dragging off the button raises it and coming back presses it again;
  // a motion without a press on the button does nothing.
  if (pointerHeld_) SetPressed(Inside(x, y) || spaceHeld_, changed);
}

bool PushButton::PointerRelease(int x, int y, bool* changed) {
  if (!pointerHeld_) return false;
  pointerHeld_ = false;
  SetPressed(spaceHeld_, changed);
  // A release outside is no click, which lets the user drag away to change their mind.
  return Inside(x, y);
}

void PushButton::SpaceDown(bool* changed) {
  spaceHeld_ = true;
  SetPressed(true, changed);
}

bool PushButton::SpaceUp(bool* changed) {
  if (!spaceHeld_) return false;
  spaceHeld_ = false;
  SetPressed(pointerHeld_, changed);
  // With the pointer still down, letting go of Space is no click; the pointer's own release
  // decides.
  return !pointerHeld_;
}

void PushButton::Abandon(bool* changed) {
  pointerHeld_ = spaceHeld_ = false;
  SetPressed(false, changed);
}

void PushButton::Draw(cairo_t* cr, bool focused, bool isDefault) const {
  const double f = text_.Dpi() / 96.0;
  const double line = std::max(1.0, std::round(f));
  // A stroke lies half on each side of its path, so the path is moved in by half a line: a 1 pixel
  // line at x = 10 runs along 10.5 and fills exactly pixel 10.
  const double x = place_.x + line / 2, y = place_.y + line / 2;
  const double w = place_.width - line, h = place_.height - line;
  const double radius = 3 * f;
  cairo_save(cr);
  RoundedRect(cr, x, y, w, h, radius);
  cairo_pattern_t* face = cairo_pattern_create_linear(0, place_.y, 0, place_.Bottom());
  if (pressed_) {
    cairo_pattern_add_color_stop_rgb(face, 0, 0xCC / 255.0, 0xE0 / 255.0, 0xF4 / 255.0);
    cairo_pattern_add_color_stop_rgb(face, 1, 0xC0 / 255.0, 0xD8 / 255.0, 0xF0 / 255.0);
  } else {
    cairo_pattern_add_color_stop_rgb(face, 0, 0xFD / 255.0, 0xFD / 255.0, 0xFD / 255.0);
    cairo_pattern_add_color_stop_rgb(face, 1, 0xE6 / 255.0, 0xE6 / 255.0, 0xE6 / 255.0);
  }
  cairo_set_source(cr, face);
  // The path is preserved because the edge is stroked along it below.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(face);
  SetColour(cr, isDefault || focused ? 0x3C7FC4 : 0x8C8C8C);
  cairo_set_line_width(cr, line);
  cairo_stroke(cr);
  if (focused) {
    // The focus ring: a dotted line inside the edge, as desktop buttons show keyboard focus.
    const double in = 3 * f;
    RoundedRect(cr, x + in, y + in, w - 2 * in, h - 2 * in, std::max(1.0, radius - in / 2));
    const double dash = std::max(1.0, std::round(f));
    cairo_set_dash(cr, &dash, 1, 0);
    SetColour(cr, 0x3C7FC4);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
  }
  Layout caption(text_, font_);
  caption.SetText(caption_, true);
  caption.SetWidth(std::max(1, place_.width - text_.Px(4)));
  const int shift = pressed_ ? text_.Px(1) : 0;
  caption.Draw(cr, place_.x + (place_.width - caption.Width()) / 2 + shift,
               place_.y + (place_.height - caption.Height()) / 2 + shift, 0x1F1F1F);
  // Also drops the dash set for the focus ring, which would otherwise carry over into the caller's
  // next lines.
  cairo_restore(cr);
}

}  // namespace wisplet::platform::drawn

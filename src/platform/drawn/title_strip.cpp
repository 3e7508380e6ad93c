// Drawing the title strip and its close button.
#include "platform/drawn/title_strip.h"

#include <algorithm>
#include <cmath>

#include "platform/drawn/menu_style.h"
#include "platform/platform.h"

namespace wisplet::platform::drawn {

using menu_style::RoundedRect;
using menu_style::SetColour;

// Paints a title and a close button into an image and turns pointer and focus events into actions
// for the caller. The event methods change the hover, held, pressed and active flags and mark the
// picture dirty when its look may change; Picture redraws it on the next request. The Text is kept
// by reference and must outlive the strip.
TitleStrip::TitleStrip(std::string title, int width, const Text& text)
    : title_(std::move(title)), text_(text), width_(std::max(1, width)), height_(text.Px(30)) {
  const int side = text.Px(22);
  // At 96 DPI a strip 200 wide has its 22-pixel button at x = 174, y = 4.
  close_ = {width_ - text.Px(4) - side, (height_ - side) / 2, side, side};
}

bool TitleStrip::OnClose(int x, int y) const {
  return x >= close_.x && y >= close_.y && x < close_.Right() && y < close_.Bottom();
}

const Image& TitleStrip::Picture() {
  // Draw reuses the same image, so a reference returned earlier shows the new content after a
  // redraw.
  if (dirty_ || picture_ == nullptr) Draw();
  return *picture_;
}

TitleStrip::Action TitleStrip::Motion(int x, int y) {
  const bool hover = OnClose(x, y);
  // Sliding off the button lifts it but keeps held_, so sliding back presses it again.
  const bool pressed = held_ && hover;
  if (hover == hover_ && pressed == pressed_) return Action::None;
  hover_ = hover;
  pressed_ = pressed;
  dirty_ = true;
  return Action::Redraw;
}

TitleStrip::Action TitleStrip::Press(int button, int x, int y) {
  if (button != kButtonLeft) return Action::None;
  if (!OnClose(x, y)) return Action::StartMove;
  // Hover is set too, as a press may come without a motion before it.
  held_ = pressed_ = hover_ = true;
  dirty_ = true;
  return Action::Redraw;
}

TitleStrip::Action TitleStrip::Release(int button, int x, int y) {
  if (button != kButtonLeft || !held_) return Action::None;
  held_ = pressed_ = false;
  dirty_ = true;
  // A press that began on the button closes only if it also ends there; elsewhere it is cancelled.
  return OnClose(x, y) ? Action::Close : Action::Redraw;
}

TitleStrip::Action TitleStrip::Leave() {
  if (!hover_ && !pressed_) return Action::None;
  // held_ stays set, so a press can go on if the pointer returns.
  hover_ = pressed_ = false;
  dirty_ = true;
  return Action::Redraw;
}

TitleStrip::Action TitleStrip::SetActive(bool active) {
  if (active == active_) return Action::None;
  active_ = active;
  dirty_ = true;
  return Action::Redraw;
}

void TitleStrip::Draw() {
  if (picture_ == nullptr) picture_ = std::make_unique<Image>(width_, height_);
  Painter painter(*picture_);
  cairo_t* cr = *painter;
  const double f = text_.Dpi() / 96.0;
  SetColour(cr, active_ ? 0xDCDCDC : 0xEBEBEB);
  cairo_paint(cr);
  SetColour(cr, 0xB4B4B4);
  const int line = text_.Px(1);
  cairo_rectangle(cr, 0, height_ - line, width_, line);
  cairo_fill(cr);

  FontSpec font = MenuFont();
  font.bold = true;
  drawn::Layout title(text_, font);
  title.SetText(title_, true);
  // Leaves 10 pixels at 96 DPI on either side of the title. The minimum of 1 matters on narrow
  // strips, because SetWidth takes 0 or less as no limit and the title would run under the button.
  title.SetWidth(std::max(1, close_.x - text_.Px(20)));
  title.Draw(cr, text_.Px(10), (height_ - title.Height()) / 2, active_ ? 0x202020 : 0x7A7A7A);

  if (hover_ || pressed_) {
    RoundedRect(cr, close_.x, close_.y, close_.width, close_.height, 3 * f);
    SetColour(cr, pressed_ ? 0xA8261C : 0xD93A2E);
    cairo_fill(cr);
  }
  const double cx = close_.x + close_.width / 2.0, cy = close_.y + close_.height / 2.0;
  const double arm = 4.5 * f;
  SetColour(cr, hover_ || pressed_ ? 0xFFFFFF : (active_ ? 0x303030 : 0x8A8A8A));
  cairo_set_line_width(cr, 1.5 * f);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, cx - arm, cy - arm);
  cairo_line_to(cr, cx + arm, cy + arm);
  cairo_move_to(cr, cx + arm, cy - arm);
  cairo_line_to(cr, cx - arm, cy + arm);
  cairo_stroke(cr);
  dirty_ = false;
}

}  // namespace wisplet::platform::drawn

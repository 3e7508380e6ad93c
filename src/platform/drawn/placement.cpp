// The arithmetic of the menu's places.
#include "platform/drawn/placement.h"

#include <algorithm>
#include <cstdint>

namespace wisplet::platform::drawn {
namespace {

// Moves [start, start + length) inside [low, high) as far as it fits, the low end first.
std::int64_t Inside(std::int64_t start, std::int64_t length, std::int64_t low, std::int64_t high) {
  // The low end is checked last so that it wins when the length doesn't fit: start 50 and length
  // 120 in [0, 100) go to -20, then to 0, and the overflow is at the high end.
  if (start + length > high) start = high - length;
  if (start < low) start = low;
  return start;
}

// Sums are made in 64 bits so that they can't overflow; a result beyond 32 bits is held at the
// nearest limit instead of wrapping.
std::int32_t Narrow(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

ScreenRect PlacePopup(int width, int height, int pointerX, int pointerY, const ScreenRect& work) {
  std::int64_t x = pointerX, y = pointerY;
  // With a right edge of 1920, a pane 200 wide opened at 1900 would end at 2100, so it starts at
  // 1700 instead.
  if (x + width > work.Right()) x = std::int64_t{pointerX} - width;
  if (y + height > work.Bottom()) y = std::int64_t{pointerY} - height;
  x = Inside(x, width, work.x, work.Right());
  y = Inside(y, height, work.y, work.Bottom());
  return {Narrow(x), Narrow(y), width, height};
}

SubmenuPlace PlaceSubmenu(int width, int height, const ScreenRect& parent, int itemTop,
                          int firstItemOffset, Side preferred, const ScreenRect& work) {
  const std::int64_t rightX = parent.Right();
  const std::int64_t leftX = std::int64_t{parent.x} - width;
  const bool fitsRight = rightX + width <= work.Right();
  const bool fitsLeft = leftX >= work.x;
  Side side = preferred;
  if (side == Side::Right && !fitsRight && fitsLeft) side = Side::Left;
  // This can't undo the line above: that one turns to the left just when the left fits.
  if (side == Side::Left && !fitsLeft && fitsRight) side = Side::Right;
  // Neither side has room, so the preference no longer counts and equal room goes to the right.
  // Inside then shifts the pane over its parent as far as needed.
  if (!fitsRight && !fitsLeft)
    side = work.Right() - parent.Right() >= parent.x - std::int64_t{work.x} ? Side::Right
                                                                             : Side::Left;
  std::int64_t x = side == Side::Right ? rightX : leftX;
  x = Inside(x, width, work.x, work.Right());
  const std::int64_t y =
      Inside(std::int64_t{itemTop} - firstItemOffset, height, work.y, work.Bottom());
  return {{Narrow(x), Narrow(y), width, height}, side};
}

}  // namespace wisplet::platform::drawn

// The program's pixels among the X server's: twips to pixels, the high-DPI mapping, X's ranges.
#pragma once

#include <cstdint>

#include "platform/linux_desktop/twips.h"

namespace wisplet::platform::x11 {

using linux_desktop::PixelsFromTwips;

// Where the program's pixels stand among the X screen's device pixels. The program's (0, 0) is
// the top-left corner of the primary monitor, and on a high-DPI screen each program pixel is
// drawn as scale x scale device pixels; the program itself never sees either.
struct ScreenMapping {
  std::int32_t originX = 0, originY = 0;  // device pixels of the primary monitor's corner
  std::int32_t scale = 1;

  std::int64_t DeviceX(std::int32_t x) const { return originX + std::int64_t{x} * scale; }
  std::int64_t DeviceY(std::int32_t y) const { return originY + std::int64_t{y} * scale; }
  std::int64_t DeviceLength(std::int32_t v) const { return std::int64_t{v} * scale; }
  // Device pixels back to the program's, rounding down, so that a place the pointer reaches
  // inside a scaled pixel belongs to that pixel.
  std::int32_t ProgramX(std::int64_t x) const { return FloorDiv(x - originX); }
  std::int32_t ProgramY(std::int64_t y) const { return FloorDiv(y - originY); }
  std::int32_t ProgramLength(std::int64_t v) const { return FloorDiv(v); }

 private:
  std::int32_t FloorDiv(std::int64_t v) const {
    const std::int64_t q = v / scale;
    return static_cast<std::int32_t>(q * scale > v ? q - 1 : q);
  }
};

// X coordinates are 16-bit.
inline std::int16_t ClampCoordinate(std::int64_t v) {
  return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// X window sizes run from 1 to 32767 pixels.
inline std::uint16_t ClampSize(std::int64_t v) {
  return static_cast<std::uint16_t>(v < 1 ? 1 : v > 32767 ? 32767 : v);
}

}  // namespace wisplet::platform::x11

// Twips to the pixels the X server stores, rounded as the program's window layer rounds.
#pragma once

#include <cmath>
#include <cstdint>

namespace wisplet::platform::x11 {

// Nearest pixel, ties to even (the current rounding mode is never changed by the program).
// Values no window could have are pinned to a far but representable place.
inline std::int32_t PixelsFromTwips(double twips, double twipsPerPixel) {
  double pixels = twips / twipsPerPixel;
  if (std::isnan(pixels)) pixels = 0;
  pixels = std::fmax(-1.0e6, std::fmin(1.0e6, pixels));
  return static_cast<std::int32_t>(std::nearbyint(pixels));
}

// X coordinates are 16-bit.
inline std::int16_t ClampCoordinate(std::int64_t v) {
  return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// X window sizes run from 1 to 32767 pixels.
inline std::uint16_t ClampSize(std::int64_t v) {
  return static_cast<std::uint16_t>(v < 1 ? 1 : v > 32767 ? 32767 : v);
}

}  // namespace wisplet::platform::x11

// Twips to pixels and back at the edge of the win32 backend: a window stores whole pixels, and
// the program reads them back as pixels times twips per pixel.
#pragma once

#include <cmath>

namespace wisplet::win32 {

// Nearest pixel, ties to even (the default floating-point rounding). Values no screen can hold
// (NaN, infinities, billions of twips) are clamped so that the conversion stays defined.
inline int TwipsToPixels(double twips, double twipsPerPixel) {
  if (!(twipsPerPixel > 0)) return 0;
  double pixels = std::nearbyint(twips / twipsPerPixel);
  if (std::isnan(pixels)) return 0;
  constexpr double kLimit = 1 << 24;
  if (pixels > kLimit) pixels = kLimit;
  if (pixels < -kLimit) pixels = -kLimit;
  return static_cast<int>(pixels);
}

}  // namespace wisplet::win32

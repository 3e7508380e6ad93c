// Twips to the pixels the Linux backends place windows in, rounded as the program's window
// layer rounds.
#pragma once

#include <cmath>
#include <cstdint>

namespace wisplet::platform::linux_desktop {

// Nearest pixel, ties to even (the current rounding mode is never changed by the program).
// Values no window could have are pinned to a far but representable place.
inline std::int32_t PixelsFromTwips(double twips, double twipsPerPixel) {
  double pixels = twips / twipsPerPixel;
  if (std::isnan(pixels)) pixels = 0;
  pixels = std::fmax(-1.0e6, std::fmin(1.0e6, pixels));
  return static_cast<std::int32_t>(std::nearbyint(pixels));
}

}  // namespace wisplet::platform::linux_desktop

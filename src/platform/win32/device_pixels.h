// Where the program's pixels meet the screen's device pixels: at a drawing scale s each pixel
// of the program is drawn as s x s device pixels, and the program's twips count its own pixels.
#pragma once

#include "platform/win32/twips.h"

namespace wisplet::win32 {

struct DevicePixels {
  int scale = 1;
  float twipsPerPixelX = 15, twipsPerPixelY = 15;  // the program's twips per program pixel

  int FromTwipsX(double twips) const { return TwipsToPixels(twips, twipsPerPixelX) * scale; }
  int FromTwipsY(double twips) const { return TwipsToPixels(twips, twipsPerPixelY) * scale; }
  // Device pixels back to the program's, rounding down, so that a device pixel inside a scaled
  // pixel belongs to that pixel (a window dragged to an odd place reads as the pixel it is in).
  int ToProgram(long device) const {
    const long q = device / scale;
    return static_cast<int>(q * scale > device ? q - 1 : q);
  }
  double TwipsX(long device) const { return static_cast<double>(ToProgram(device)) * twipsPerPixelX; }
  double TwipsY(long device) const { return static_cast<double>(ToProgram(device)) * twipsPerPixelY; }
};

}  // namespace wisplet::win32

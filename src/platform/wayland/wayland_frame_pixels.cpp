// Composing a frame's buffer pixels from its picture and its shape.
#include "platform/wayland/wayland_frame_pixels.h"

#include <algorithm>

namespace wisplet::platform::wayland {

// Marks the kept program pixels in a mask of one byte each, then walks the window row by row,
// writing each pixel scale times across and copying the finished row down for the rest of its
// block. Cut-away pixels are written too, as zero, so out needs no clearing beforehand.
void FillFramePixels(const FrameLook& look, int scale, std::uint32_t* out) {
  const int w = std::max(0, look.width), h = std::max(0, look.height);
  if (w == 0 || h == 0) return;
  // Which program pixels the shape keeps.
  std::vector<std::uint8_t> kept(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                 look.shape == nullptr ? 1 : 0);
  if (look.shape != nullptr) {
    for (const RegionRectPx& r : *look.shape) {
      // Clamping keeps the fill inside the mask: with w = 10, a rectangle from -3 to 4 marks
      // columns 0 to 3. Overlapping rectangles just set the same bytes again.
      const int left = std::clamp(r.left, 0, w), right = std::clamp(r.right, 0, w);
      const int top = std::clamp(r.top, 0, h), bottom = std::clamp(r.bottom, 0, h);
      for (int y = top; y < bottom; ++y)
        std::fill(kept.begin() + static_cast<std::ptrdiff_t>(y) * w + left,
                  kept.begin() + static_cast<std::ptrdiff_t>(y) * w + right, 1);
    }
  }
  const std::size_t drawnWidth = static_cast<std::size_t>(w) * static_cast<std::size_t>(scale);
  for (int y = 0; y < h; ++y) {
    // With w = 3 and scale = 2, drawnWidth is 6 and program row 1 starts at pixel 12.
    std::uint32_t* row = out + drawnWidth * static_cast<std::size_t>(y) * static_cast<std::size_t>(scale);
    std::uint32_t* dst = row;
    for (int x = 0; x < w; ++x) {
      std::uint32_t pixel = 0;  // premultiplied: transparent is all zero
      if (kept[static_cast<std::size_t>(y) * w + x] != 0) {
        // Tested before the read because the window may be larger than the picture, whose rows are
        // pictureWidth long, not w.
        const bool inPicture = look.rgb != nullptr && x < look.pictureWidth && y < look.pictureHeight;
        const std::uint32_t rgb =
            inPicture ? look.rgb[static_cast<std::size_t>(y) * look.pictureWidth + x] : kButtonFaceRgb;
        // At full alpha the premultiplied colour equals the plain one, so only the top byte is
        // replaced.
        pixel = 0xFF000000u | (rgb & 0xFFFFFFu);
      }
      dst = std::fill_n(dst, scale, pixel);
    }
    // The same row again for the rest of the block.
    for (int r = 1; r < scale; ++r) std::copy_n(row, drawnWidth, row + drawnWidth * r);
  }
}

}  // namespace wisplet::platform::wayland

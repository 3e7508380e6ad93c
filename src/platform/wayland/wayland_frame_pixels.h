// The pixels of one frame as a layer surface shows it: premultiplied ARGB8888, the picture
// where the shape keeps it and fully transparent where the shape cuts it away, every pixel of
// the program drawn as a block of scale x scale buffer pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/region_data.h"

namespace wisplet::platform::wayland {

// The button face pixels that a picture leaves transparent show (Windows' default, as on X11).
inline constexpr std::uint32_t kButtonFaceRgb = 0xF0F0F0;

// What one buffer shows: a window of width x height program pixels, the picture at its
// top-left corner (0x00RRGGBB, pictureWidth x pictureHeight, may be empty: button face), and
// the shape's rectangles in program pixels (the union is kept; null: the whole box).
struct FrameLook {
  int width = 0, height = 0;
  const std::uint32_t* rgb = nullptr;
  int pictureWidth = 0, pictureHeight = 0;
  const std::vector<RegionRectPx>* shape = nullptr;
};

// Fills out, (width x scale) x (height x scale) pixels row after row, with the look. Outside
// the picture (a window larger than its picture) the button face shows, as the X and Windows
// backgrounds do.
void FillFramePixels(const FrameLook& look, int scale, std::uint32_t* out);

}  // namespace wisplet::platform::wayland

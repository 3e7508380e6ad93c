// Decoding a picture file to its pixels, composited over the button face: what the upload
// (x11_picture) takes, apart from it so that the decoder can change without touching the upload.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace wisplet::platform::x11 {

// The button face pixels that a picture leaves transparent show (Windows' default, fixed so
// that shapes do not change with the desktop's theme).
inline constexpr std::uint32_t kButtonFaceRgb = 0xF0F0F0;

struct DecodedPixels {
  DecodeStatus status = DecodeStatus::Unreadable;
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // row-major 0x00RRGGBB, transparency composited; Ok only
};

// Decodes a BMP, ICO or GIF file (the first image of an ICO or GIF), as the window system's
// picture loader takes them: by their content, not their names, with the sizes kept within
// kMaxPictureSide and kMaxPicturePixels (TooLarge).
DecodedPixels DecodePixels(const std::string& path);

// One 0xAARRGGBB pixel over the button face, as 0x00RRGGBB.
std::uint32_t OverButtonFace(std::uint32_t argb);

}  // namespace wisplet::platform::x11

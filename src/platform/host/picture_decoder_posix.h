// Frame pictures on Linux: BMP, ICO and GIF files decoded with GdkPixbuf into the pixels the
// desktop backends upload, with the program's own rules for kind, size, image and background.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace wisplet::host {

// The button face that pixels a picture leaves transparent show (Windows' default, fixed so
// that shapes do not change with the desktop's theme).
inline constexpr std::uint32_t kButtonFaceRgb = 0xF0F0F0;

struct PicturePixels {
  platform::DecodeStatus status = platform::DecodeStatus::Unreadable;
  int width = 0, height = 0;
  // Row-major 0x00RRGGBB, transparency composited over the button face; empty unless Ok.
  std::vector<std::uint32_t> rgb;
};

// The first bytes decide the kind (BMP, ICO or GIF), never the name. The size the header
// states is checked against kMaxPictureSide and kMaxPicturePixels before any pixel is decoded.
// An ICO gives the first image of its directory, a GIF its logical screen with the first image
// placed on it. The file is opened by the path's own bytes, which need not be UTF-8.
// storage: a buffer of an earlier picture to decode into, so that the frames of a folder
// reuse one buffer instead of each touching new memory.
PicturePixels DecodePictureFile(const std::string& path, std::vector<std::uint32_t> storage = {});
// The same for a file's bytes in memory.
PicturePixels DecodePictureBytes(const std::uint8_t* data, std::size_t size);

// One 0xAARRGGBB pixel over the button face, as 0x00RRGGBB.
std::uint32_t OverButtonFace(std::uint32_t argb);

}  // namespace wisplet::host

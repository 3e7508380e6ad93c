// The picture decoder the wayland backend uses for now: the x11 backend's (Qt's image readers),
// without its upload to an X server. Swapping it for another Linux decoder changes this file
// alone.
#include "platform/wayland/wayland_picture.h"
#include "platform/x11/x11_picture.h"

namespace wisplet::platform::wayland {

DecodedPicture DecodeFramePicture(const std::string& path) {
  DecodedPicture decoded = x11::DecodePictureFile(path, nullptr, 1);
  decoded.picture.reset();
  if (decoded.status != DecodeStatus::Ok) return decoded;
  // The program's values are 0x00BBGGRR; the buffers want 0x00RRGGBB.
  std::vector<std::uint32_t> rgb(decoded.pixels.size());
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const std::uint32_t c = decoded.pixels[i];
    rgb[i] = ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff);
  }
  decoded.picture = std::make_shared<WaylandPicture>(decoded.width, decoded.height, std::move(rgb));
  return decoded;
}

std::shared_ptr<WaylandPicture> PictureFromArgb(int width, int height, const std::uint32_t* argb) {
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(std::max(0, width)) *
                                 static_cast<std::size_t>(std::max(0, height)));
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = x11::OverButtonFace(argb[i]);
  return std::make_shared<WaylandPicture>(width, height, std::move(rgb));
}

}  // namespace wisplet::platform::wayland

// The picture decoder the wayland backend uses: the Linux decoder (GdkPixbuf behind the
// program's own header checks), which the x11 backend shares, with no upload anywhere: the
// buffers are made when a picture is first shown.
#include "platform/host/picture_decoder_posix.h"
#include "platform/wayland/wayland_picture.h"

namespace wisplet::platform::wayland {

DecodedPicture DecodeFramePicture(const std::string& path) {
  host::PicturePixels pixels = host::DecodePictureFile(path);
  DecodedPicture decoded;
  decoded.status = pixels.status;
  if (pixels.status != DecodeStatus::Ok) return decoded;
  decoded.width = pixels.width;
  decoded.height = pixels.height;
  // The program reads colours as the window system's COLORREF, 0x00BBGGRR; the buffers keep
  // the decoder's 0x00RRGGBB.
  decoded.pixels.resize(pixels.rgb.size());
  for (std::size_t i = 0; i < pixels.rgb.size(); ++i) {
    const std::uint32_t c = pixels.rgb[i];
    decoded.pixels[i] = ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff);
  }
  decoded.picture =
      std::make_shared<WaylandPicture>(pixels.width, pixels.height, std::move(pixels.rgb));
  return decoded;
}

std::shared_ptr<WaylandPicture> PictureFromArgb(int width, int height, const std::uint32_t* argb) {
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(std::max(0, width)) *
                                 static_cast<std::size_t>(std::max(0, height)));
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = host::OverButtonFace(argb[i]);
  return std::make_shared<WaylandPicture>(width, height, std::move(rgb));
}

}  // namespace wisplet::platform::wayland

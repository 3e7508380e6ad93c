// Pictures on the server: decoded pixels uploaded as a pixmap as the picture is made, so that
// showing it sends no pixels at all and the program keeps no copy of them. The pixmap takes the
// format the program's windows take: the root visual's, or the 32-bit one with alpha where the
// server composites, the pixels the frame's shape leaves out transparent there. On a high-DPI
// screen the pixmap holds the picture as drawn, every pixel a block of scale x scale.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11_connection.h"
#include "platform/host/picture_decoder_posix.h"

namespace wisplet::platform::x11 {

using host::kButtonFaceRgb;
using host::OverButtonFace;

class X11Picture : public Picture {
 public:
  // rgb: row-major 0x00RRGGBB, transparency already composited; scale: the drawing scale.
  // Uploads the pixels at once in the connection's current format: the server holds them from
  // then on. The key colour is the top-left pixel's, as the frame's shape is made from it:
  // with alpha, its pixels are transparent and every other one opaque. Without a connection
  // (decoding alone, no display) the picture has no pixmap.
  X11Picture(std::shared_ptr<const Connection> connection, int width, int height,
             const std::vector<std::uint32_t>& rgb, int scale = 1);
  ~X11Picture() override;
  X11Picture(const X11Picture&) = delete;
  X11Picture& operator=(const X11Picture&) = delete;
  // The picture's own pixels, which the program reads, whatever the scale it is drawn at.
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // The pixmap holding the picture as drawn (scale x its size); 0 for an empty picture.
  xcb_pixmap_t Pixmap() const { return pixmap_; }
  // The pixmap's depth: the windows that show it must have the same.
  std::uint8_t Depth() const { return depth_; }
  // Puts the picture in the connection's current format, when it is in the other: the pixels
  // come back from the server band by band (a round trip each) into a new pixmap.
  void Convert();
  const Connection* Owner() const { return connection_.get(); }

 private:
  void Upload(const std::vector<std::uint32_t>& rgb);

  std::shared_ptr<const Connection> connection_;
  int width_, height_;
  int scale_;
  std::uint32_t key_ = 0;  // 0x00RRGGBB of the top-left pixel
  xcb_pixmap_t pixmap_ = 0;
  std::uint8_t depth_ = 0;
  bool argb_ = false;  // in the 32-bit format with alpha
};

// Every picture of the connection in its current format (after Connection::UseArgb): each
// converted once.
void ConvertPictures(const Connection& connection);

// Decodes a BMP, ICO or GIF file with GdkPixbuf's loaders (see host::DecodePictureFile) and
// uploads it, to be drawn at scale; connection may be null (see X11Picture). storage: a buffer
// given back to decode into.
DecodedPicture DecodePictureFile(const std::string& path,
                                 const std::shared_ptr<const Connection>& connection,
                                 int scale = 1, std::vector<std::uint32_t> storage = {});

// A picture from 0xAARRGGBB pixels (alpha 0 transparent), composited like a decoded file.
std::shared_ptr<X11Picture> PictureFromArgb(const std::shared_ptr<const Connection>& connection,
                                            int width, int height, const std::uint32_t* argb,
                                            int scale = 1);

}  // namespace wisplet::platform::x11

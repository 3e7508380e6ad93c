// Decoded pictures: the program's pixel values, and a server-side pixmap uploaded as the
// picture is made, so that showing it sends no pixels at all and the program keeps no copy of
// them. On a high-DPI screen the pixmap holds the picture as drawn, every pixel a block of
// scale x scale.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11_connection.h"

namespace wisplet::platform::x11 {

// The button face pixels that a picture leaves transparent show (Windows' default, fixed so
// that shapes do not change with the desktop's theme).
inline constexpr std::uint32_t kButtonFaceRgb = 0xF0F0F0;

class X11Picture : public Picture {
 public:
  // rgb: row-major 0x00RRGGBB, transparency already composited; scale: the drawing scale.
  // Uploads the pixels at once: the server holds them from then on. Without a connection
  // (decoding alone, no display) the picture has no pixmap.
  X11Picture(std::shared_ptr<const Connection> connection, int width, int height,
             const std::vector<std::uint32_t>& rgb, int scale = 1);
  ~X11Picture() override;
  // The picture's own pixels, which the program reads, whatever the scale it is drawn at.
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // The pixmap holding the picture as drawn (scale x its size); 0 for an empty picture.
  xcb_pixmap_t Pixmap() const { return pixmap_; }

 private:
  void Upload(const std::vector<std::uint32_t>& rgb);

  std::shared_ptr<const Connection> connection_;
  int width_, height_;
  int scale_;
  xcb_pixmap_t pixmap_ = 0;
};

// Decodes a BMP, ICO or GIF file (the first image of an ICO or GIF), to be drawn at scale;
// connection may be null (see X11Picture).
DecodedPicture DecodePictureFile(const std::string& path,
                                 const std::shared_ptr<const Connection>& connection,
                                 int scale = 1);

// A picture from 0xAARRGGBB pixels (alpha 0 transparent), composited like a decoded file.
std::shared_ptr<X11Picture> PictureFromArgb(const std::shared_ptr<const Connection>& connection,
                                            int width, int height, const std::uint32_t* argb,
                                            int scale = 1);

// One 0xAARRGGBB pixel over the button face, as 0x00RRGGBB.
std::uint32_t OverButtonFace(std::uint32_t argb);

}  // namespace wisplet::platform::x11

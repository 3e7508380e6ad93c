// A picture the drawing module paints into: a cairo image surface, 32-bit ARGB, premultiplied,
// that a backend copies into its window or shared-memory buffer.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

namespace wisplet::platform::drawn {

class Image {
 public:
  Image(int width, int height);  // transparent; at least 1 x 1 pixel
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const;  // bytes from one row to the next
  // The pixels, row by row: native-endian 32-bit 0xAARRGGBB, premultiplied by alpha.
  const std::uint8_t* Data() const;
  std::uint32_t Pixel(int x, int y) const;  // 0 outside the picture
  cairo_surface_t* Surface() const { return surface_.get(); }

 private:
  struct Release {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  };
  int width_, height_;
  std::unique_ptr<cairo_surface_t, Release> surface_;
};

// A cairo context on an image, destroyed with it; the surface is flushed when it goes.
class Painter {
 public:
  explicit Painter(const Image& image);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;
  cairo_t* operator*() const { return cr_; }

 private:
  cairo_t* cr_;
};

}  // namespace wisplet::platform::drawn

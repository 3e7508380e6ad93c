// Image surfaces and their painters.
#include "platform/drawn/image.h"

#include <algorithm>
#include <cstring>

namespace wisplet::platform::drawn {

// Makes ARGB32 surfaces of at least 1 x 1 pixel, reads their pixels back and opens cairo contexts
// on them; reading flushes first, so that drawing still held back by cairo is in the memory handed
// out.
Image::Image(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_)) {}

int Image::Stride() const { return cairo_image_surface_get_stride(surface_.get()); }

const std::uint8_t* Image::Data() const {
  cairo_surface_flush(surface_.get());
  return cairo_image_surface_get_data(surface_.get());
}

std::uint32_t Image::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const std::uint8_t* data = Data();
  if (data == nullptr) return 0;
  std::uint32_t value;
  // Rows lie Stride() bytes apart, a figure cairo chooses, and memcpy takes the four bytes as one
  // native-endian value.
  std::memcpy(&value, data + static_cast<std::size_t>(y) * static_cast<std::size_t>(Stride()) +
                          static_cast<std::size_t>(x) * 4,
              sizeof value);
  return value;
}

Painter::Painter(const Image& image) : cr_(cairo_create(image.Surface())) {}

Painter::~Painter() {
  cairo_surface_flush(cairo_get_target(cr_));
  cairo_destroy(cr_);
}

}  // namespace wisplet::platform::drawn

// A decoded picture kept for display as a GDI bitmap, painted unscaled at a window's top-left.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/win32_api.h"

namespace wisplet::win32 {

class Win32Picture : public platform::Picture {
 public:
  // Takes ownership of bitmap.
  Win32Picture(HBITMAP bitmap, int width, int height)
      : bitmap_(bitmap), width_(width), height_(height) {}
  ~Win32Picture() override {
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
  }
  Win32Picture(const Win32Picture&) = delete;
  Win32Picture& operator=(const Win32Picture&) = delete;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  HBITMAP Bitmap() const { return bitmap_; }

  // A bitmap holding pixels given as 0x00BBGGRR, row-major; null when GDI refuses it.
  static std::shared_ptr<Win32Picture> FromPixels(int width, int height,
                                                  const std::vector<std::uint32_t>& pixels);

 private:
  HBITMAP bitmap_;
  int width_, height_;
};

}  // namespace wisplet::win32

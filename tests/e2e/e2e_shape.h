// A window shape as the set of pixels it covers, so that shapes read back from the X server
// compare with the pictures' outlines whatever rectangles the server splits them into.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace wisplet::e2e {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

class Mask {
 public:
  Mask() = default;
  Mask(int width, int height) : width_(width), height_(height), bits_(Index(width, height)) {}
  static Mask FromRects(int width, int height, const std::vector<Rect>& rects);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_ && bits_[Index(x, y)];
  }
  void Set(int x, int y) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) bits_[Index(x, y)] = true;
  }
  int Count() const;
  // The shape drawn scale times larger: each pixel a block of scale x scale.
  Mask Scaled(int scale) const;
  bool operator==(const Mask&) const = default;
  // Rows of '#' and '.', for failure messages.
  std::string Drawing() const;

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  int width_ = 0, height_ = 0;
  std::vector<bool> bits_;
};

std::string Describe(const std::vector<Rect>& rects);

// How GoogleTest shows a shape in a failure: its drawing.
inline void PrintTo(const Mask& mask, std::ostream* os) { *os << mask.Drawing(); }
inline void PrintTo(const Rect& r, std::ostream* os) { *os << Describe({r}); }

}  // namespace wisplet::e2e

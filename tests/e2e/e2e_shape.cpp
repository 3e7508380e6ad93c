// Pixel sets of window shapes.
#include "e2e_shape.h"

#include <algorithm>
#include <sstream>

namespace wisplet::e2e {

// Rectangles are clipped to the mask, so x -2 with width 5 sets columns 0 to 2; overlaps set a
// pixel once.
Mask Mask::FromRects(int width, int height, const std::vector<Rect>& rects) {
  Mask m(width, height);
  for (const Rect& r : rects)
    for (int y = std::max(0, r.y); y < std::min(height, r.y + r.height); ++y)
      for (int x = std::max(0, r.x); x < std::min(width, r.x + r.width); ++x) m.Set(x, y);
  return m;
}

Mask Mask::Scaled(int scale) const {
  Mask m(width_ * scale, height_ * scale);
  // Walks the larger mask and divides back: at scale 2, columns 6 and 7 both read source column 3.
  for (int y = 0; y < m.height_; ++y)
    for (int x = 0; x < m.width_; ++x)
      if (At(x / scale, y / scale)) m.Set(x, y);
  return m;
}

int Mask::Count() const { return static_cast<int>(std::count(bits_.begin(), bits_.end(), true)); }

std::string Mask::Drawing() const {
  // The leading newline keeps the first row aligned with the rest after a message's text.
  std::string s = "\n";
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) s += At(x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

// The second corner is exclusive: {1, 3, 13, 2} gives (1,3)-(14,5).
std::string Describe(const std::vector<Rect>& rects) {
  std::ostringstream s;
  for (const Rect& r : rects)
    s << "(" << r.x << "," << r.y << ")-(" << r.x + r.width << "," << r.y + r.height << ") ";
  return rects.empty() ? "none" : s.str();
}

}  // namespace wisplet::e2e

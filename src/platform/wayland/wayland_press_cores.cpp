// The largest rectangles inside a character's shape, found on the grid of its rectangles' own
// edges: every cell of that grid is wholly in the shape or wholly out of it.
#include "platform/wayland/wayland_press_cores.h"

#include <algorithm>
#include <cstddef>

namespace wisplet::platform::wayland {
namespace {

struct Candidate {
  std::int64_t area = 0;
  std::size_t left = 0, right = 0, top = 0, bottom = 0;  // grid lines
};

// Beyond this many cells (a large shape with a ragged outline) the shape's own largest
// rectangles serve: finding better ones would cost more than a step of the animation.
constexpr std::size_t kMostCells = std::size_t{1} << 20;

std::vector<std::int32_t> Lines(const std::vector<RegionRectPx>& shape, bool vertical) {
  std::vector<std::int32_t> lines;
  for (const RegionRectPx& r : shape) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    lines.push_back(vertical ? r.left : r.top);
    lines.push_back(vertical ? r.right : r.bottom);
  }
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  return lines;
}

std::size_t LineOf(const std::vector<std::int32_t>& lines, std::int32_t at) {
  return static_cast<std::size_t>(std::lower_bound(lines.begin(), lines.end(), at) - lines.begin());
}

std::int64_t Area(const RegionRectPx& r) {
  return static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
}

// The largest rectangle of cells still in, row by row: each row's columns are bars as high as
// the run of cells in above and in it, and the largest rectangle under those bars of unequal
// widths is found with a stack of rising bars.
Candidate Largest(const std::vector<unsigned char>& in, const std::vector<std::int32_t>& xs,
                  const std::vector<std::int32_t>& ys) {
  const std::size_t columns = xs.size() - 1, rows = ys.size() - 1;
  std::vector<std::int64_t> height(columns, 0);
  std::vector<std::size_t> stack;
  Candidate best;
  for (std::size_t row = 0; row < rows; ++row) {
    const std::int64_t rowHeight = ys[row + 1] - ys[row];
    for (std::size_t c = 0; c < columns; ++c) height[c] = in[row * columns + c] ? height[c] + rowHeight : 0;
    stack.clear();
    for (std::size_t c = 0; c <= columns; ++c) {
      const std::int64_t h = c < columns ? height[c] : 0;
      while (!stack.empty() && height[stack.back()] >= h) {
        const std::int64_t barHeight = height[stack.back()];
        stack.pop_back();
        const std::size_t from = stack.empty() ? 0 : stack.back() + 1;
        const std::int64_t area = barHeight * (xs[c] - xs[from]);
        if (barHeight > 0 && area > best.area) {
          const std::int32_t top = ys[row + 1] - static_cast<std::int32_t>(barHeight);
          best = {area, from, c, LineOf(ys, top), row + 1};
        }
      }
      stack.push_back(c);
    }
  }
  return best;
}

}  // namespace

std::vector<RegionRectPx> PressCores(const std::vector<RegionRectPx>& shape, int most) {
  std::vector<RegionRectPx> cores;
  const std::vector<std::int32_t> xs = Lines(shape, true), ys = Lines(shape, false);
  if (most <= 0 || xs.size() < 2 || ys.size() < 2) return cores;
  const std::size_t columns = xs.size() - 1, rows = ys.size() - 1;
  if (columns * rows > kMostCells) {
    // The shape's own rectangles, largest first; region data's are disjoint already.
    std::vector<RegionRectPx> largest;
    for (const RegionRectPx& r : shape)
      if (r.right > r.left && r.bottom > r.top) largest.push_back(r);
    std::sort(largest.begin(), largest.end(),
              [](const RegionRectPx& a, const RegionRectPx& b) { return Area(a) > Area(b); });
    for (const RegionRectPx& r : largest) {
      if (static_cast<int>(cores.size()) == most || Area(r) * 16 < Area(largest.front())) break;
      const bool apart = std::none_of(cores.begin(), cores.end(), [&](const RegionRectPx& c) {
        return r.left < c.right && c.left < r.right && r.top < c.bottom && c.top < r.bottom;
      });
      if (apart) cores.push_back(r);
    }
    return cores;
  }
  std::vector<unsigned char> in(columns * rows, 0);
  for (const RegionRectPx& r : shape) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    const std::size_t left = LineOf(xs, r.left), right = LineOf(xs, r.right);
    const std::size_t top = LineOf(ys, r.top), bottom = LineOf(ys, r.bottom);
    for (std::size_t row = top; row < bottom; ++row)
      std::fill(in.begin() + static_cast<std::ptrdiff_t>(row * columns + left),
                in.begin() + static_cast<std::ptrdiff_t>(row * columns + right), 1);
  }
  std::int64_t firstArea = 0;
  while (static_cast<int>(cores.size()) < most) {
    const Candidate best = Largest(in, xs, ys);
    if (best.area == 0 || best.area * 16 < firstArea) break;
    if (firstArea == 0) firstArea = best.area;
    cores.push_back({xs[best.left], ys[best.top], xs[best.right], ys[best.bottom]});
    for (std::size_t row = best.top; row < best.bottom; ++row)
      std::fill(in.begin() + static_cast<std::ptrdiff_t>(row * columns + best.left),
                in.begin() + static_cast<std::ptrdiff_t>(row * columns + best.right), 0);
  }
  return cores;
}

bool RectsContain(const std::vector<RegionRectPx>& rects, std::int32_t x, std::int32_t y) {
  return std::any_of(rects.begin(), rects.end(), [&](const RegionRectPx& r) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  });
}

}  // namespace wisplet::platform::wayland

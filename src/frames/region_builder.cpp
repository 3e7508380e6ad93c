// The frame scan: runs of non-key pixels per row, coalesced on the fly into the banded
// rectangles a region of the window system keeps, holding only one band's runs at a time.
#include "frames/region_builder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace wisplet {
namespace {

// One run of a row: columns left to right - 1.
struct Span {
  std::int32_t left;
  std::int32_t right;
};
static_assert(sizeof(Span) == 8, "rows are compared with memcmp");

// The first column at or after x whose pixel is not of the key colour, or w.
inline int SkipKey(const std::uint32_t* row, int x, int w, std::uint32_t key) {
  while (x < w && row[x] == key) ++x;
  return x;
}

// The first column at or after x whose pixel is of the key colour, or w.
inline int SkipShape(const std::uint32_t* row, int x, int w, std::uint32_t key) {
  while (x < w && row[x] != key) ++x;
  return x;
}

// The runs of one row, left to right; out has room for ceil(w / 2) runs, the most a row holds.
// Same result as visiting every pixel with a run marker: a run opens at a non-key pixel and
// closes at the next key pixel or at the row's end.
inline int ScanRow(const std::uint32_t* row, int w, std::uint32_t key, Span* out) {
  int n = 0;
  int x = SkipKey(row, 0, w, key);
  while (x < w) {
    const int s = x;
    x = SkipShape(row, x + 1, w, key);
    out[n++] = {s, x};
    if (x >= w) break;
    x = SkipKey(row, x + 1, w, key);
  }
  return n;
}

class BandWriter {
 public:
  BandWriter(FrameScanResult& result, int maxRects) : result_(result), maxRects_(maxRects) {}

  // One finished band: its runs become rectangles rows top to bottom - 1.
  void Emit(const Span* spans, int n, int top, int bottom) {
    RegionRect& b = result_.bound;
    if (result_.count == 0) {
      b = {spans[0].left, top, spans[n - 1].right, bottom};
    } else {
      b.left = std::min(b.left, spans[0].left);
      b.right = std::max(b.right, spans[n - 1].right);
      b.bottom = bottom;
    }
    // Past the limit the rectangles are only counted: the shape is refused anyway, and the
    // memory stays bounded by the limit whatever the picture holds.
    const std::int64_t room = std::max<std::int64_t>(0, maxRects_ - result_.count);
    const int stored = static_cast<int>(std::min<std::int64_t>(room, n));
    for (int i = 0; i < stored; ++i) {
      result_.rects.push_back({spans[i].left, top, spans[i].right, bottom});
    }
    result_.count += n;
  }

 private:
  FrameScanResult& result_;
  std::int64_t maxRects_;
};

}  // namespace

FrameScanResult ScanFrame(const std::uint32_t* pixels, int width, int height, int maxRects,
                          const std::function<void()>& yieldRow) {
  FrameScanResult result;
  if (pixels == nullptr || width <= 0 || height <= 0) return result;
  maxRects = std::max(maxRects, 0);

  const std::uint32_t key = pixels[0];
  const std::size_t maxRuns = static_cast<std::size_t>(width / 2) + (width & 1);
  std::vector<Span> bufferA(maxRuns), bufferB(maxRuns);
  Span* band = bufferA.data();  // runs of the band still open (the previous row's runs)
  Span* row = bufferB.data();
  int bandRuns = 0;
  int bandTop = 0;
  result.rects.reserve(static_cast<std::size_t>(
      std::min<std::int64_t>(maxRects, static_cast<std::int64_t>(maxRuns) * height)));

  BandWriter writer(result, maxRects);
  for (int y = 0; y < height; ++y) {
    if (yieldRow) yieldRow();
    const int n = ScanRow(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                          width, key, row);
    // A row with the same runs as the row above joins its band: the rectangles grow down.
    if (n > 0 && n == bandRuns &&
        std::memcmp(row, band, static_cast<std::size_t>(n) * sizeof(Span)) == 0) {
      continue;
    }
    if (bandRuns > 0) writer.Emit(band, bandRuns, bandTop, y);
    std::swap(band, row);
    bandRuns = n;
    bandTop = y;
  }
  if (bandRuns > 0) writer.Emit(band, bandRuns, bandTop, height);
  result.overflow = result.count > maxRects;
  return result;
}

}  // namespace wisplet

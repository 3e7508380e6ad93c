// The frame scan: runs of non-key pixels per row, coalesced on the fly into the banded
// rectangles a region of the window system keeps, holding only one band's runs at a time.
#include "frames/region_builder.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

// SSE2 is part of every x86-64 processor; elsewhere (or with WISPLET_SCAN_SSE2 defined to 0,
// to test the portable path) the pixels are compared in plain code, eight at a time.
#ifndef WISPLET_SCAN_SSE2
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define WISPLET_SCAN_SSE2 1
#else
#define WISPLET_SCAN_SSE2 0
#endif
#endif
#if WISPLET_SCAN_SSE2
#include <emmintrin.h>
#endif

namespace wisplet {
namespace {

// One run of a row: columns left to right - 1.
struct Span {
  std::int32_t left;
  std::int32_t right;
};

// A row as bits, bit i of word i / 64 set when pixel i is not of the key colour, bits past
// the row's end clear. Each pixel is still compared with the key exactly, as a 32-bit value;
// the bits only let whole rows be compared, and runs be found, many pixels at a time.
using MaskWord = std::uint64_t;
constexpr int kMaskBits = 64;

inline MaskWord MaskPixels(const std::uint32_t* p, int count, std::uint32_t key) {
  MaskWord bits = 0;
  for (int i = 0; i < count; ++i) bits |= MaskWord{p[i] != key} << i;
  return bits;
}

#if WISPLET_SCAN_SSE2
// Sixteen pixels at once: bit i set when pixel i equals the key.
inline unsigned KeyBits16(const std::uint32_t* p, __m128i key) {
  const __m128i* v = reinterpret_cast<const __m128i*>(p);
  const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(v), key);
  const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(v + 1), key);
  const __m128i c = _mm_cmpeq_epi32(_mm_loadu_si128(v + 2), key);
  const __m128i d = _mm_cmpeq_epi32(_mm_loadu_si128(v + 3), key);
  // All lanes are 0 or -1, so the saturating packs keep them and their order.
  const __m128i ab = _mm_packs_epi32(a, b);
  const __m128i cd = _mm_packs_epi32(c, d);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ab, cd)));
}
#else
// Eight pixels without a branch, which compilers unroll into straight compares.
inline MaskWord ShapeBits8(const std::uint32_t* p, std::uint32_t key) {
  unsigned bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<unsigned>(p[i] != key) << i;
  return bits;
}
#endif

void MaskRow(const std::uint32_t* row, int w, std::uint32_t key, MaskWord* words) {
  int x = 0;
  int word = 0;
#if WISPLET_SCAN_SSE2
  const __m128i key4 = _mm_set1_epi32(static_cast<int>(key));
  for (; w - x >= kMaskBits; x += kMaskBits) {
    MaskWord bits = 0;
    for (int k = 0; k < kMaskBits; k += 16) {
      bits |= MaskWord{~KeyBits16(row + x + k, key4) & 0xFFFFu} << k;
    }
    words[word++] = bits;
  }
#else
  for (; w - x >= kMaskBits; x += kMaskBits) {
    MaskWord bits = 0;
    for (int k = 0; k < kMaskBits; k += 8) bits |= ShapeBits8(row + x + k, key) << k;
    words[word++] = bits;
  }
#endif
  if (x < w) words[word] = MaskPixels(row + x, w - x, key);
}

// The runs of a masked row, left to right; out has room for ceil(w / 2) runs, the most a row
// holds. A run opens at a set bit when none is open and closes at the next clear bit (the
// clear bits past the row's end close a run at w), as a pixel-by-pixel run marker would.
int RunsOfRow(const MaskWord* words, int w, Span* out) {
  const int wordCount = w / kMaskBits + (w % kMaskBits != 0);
  int n = 0;
  bool open = false;
  std::int32_t start = 0;
  for (int j = 0; j < wordCount; ++j) {
    // The bits that would change the state: shape pixels while no run is open, key pixels
    // while one is.
    MaskWord search = open ? ~words[j] : words[j];
    while (search != 0) {
      const int b = std::countr_zero(search);
      const std::int32_t x = j * kMaskBits + b;
      if (open) {
        out[n++] = {start, x};
      } else {
        start = x;
      }
      open = !open;
      search = ~search & (~MaskWord{0} << b);
    }
  }
  if (open) out[n++] = {start, w};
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
  const std::size_t wordCount =
      static_cast<std::size_t>(width / kMaskBits) + (width % kMaskBits != 0);
  std::vector<MaskWord> maskA(wordCount), maskB(wordCount);
  MaskWord* bandMask = maskA.data();  // the previous row, the last row of the open band
  MaskWord* rowMask = maskB.data();
  std::vector<Span> band(maxRuns);    // runs of the open band
  int bandRuns = 0;
  int bandTop = 0;
  result.rects.reserve(static_cast<std::size_t>(
      std::min<std::int64_t>(maxRects, static_cast<std::int64_t>(maxRuns) * height)));

  BandWriter writer(result, maxRects);
  for (int y = 0; y < height; ++y) {
    if (yieldRow) yieldRow();
    MaskRow(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), width, key,
            rowMask);
    // A row with the same runs as the row above joins its band: the rectangles grow down.
    if (bandRuns > 0 && std::memcmp(rowMask, bandMask, wordCount * sizeof(MaskWord)) == 0) {
      continue;
    }
    if (bandRuns > 0) writer.Emit(band.data(), bandRuns, bandTop, y);
    std::swap(bandMask, rowMask);
    bandRuns = RunsOfRow(bandMask, width, band.data());
    bandTop = y;
  }
  if (bandRuns > 0) writer.Emit(band.data(), bandRuns, bandTop, height);
  result.overflow = result.count > maxRects;
  return result;
}

}  // namespace wisplet

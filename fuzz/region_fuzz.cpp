// libFuzzer target for frame shapes: any picture's region record must cover exactly its
// non-key pixels, in the canonical banded form, within the 2,049-rectangle limit; and any bytes
// handed to the record reader must be read safely.
// Build: clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address -Isrc fuzz/region_fuzz.cpp \
//          src/frames/region_builder.cpp src/platform/region_data.cpp -o region_fuzz
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "frames/region_builder.h"
#include "frames/region_record.h"
#include "platform/region_data.h"

namespace {

using wisplet::RegionRect;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "region check failed: %s\n", what);
    std::abort();
  }
}

// Colours close to one another, so that one-bit differences (also in the top byte) must count
// as different and equal values must be taken as the key.
constexpr std::uint32_t kPalette[4] = {0x00F0F0F0u, 0x00F0F0F1u, 0x80F0F0F0u, 0x000000FFu};

// The rectangles are the canonical form of the picture's non-key pixels: inside the picture,
// bands sorted and disjoint, rectangles of a band sorted and not touching, no two touching
// bands with the same spans, every non-key pixel covered once and no key pixel covered.
void CheckCanonical(const std::vector<RegionRect>& rects, const std::vector<std::uint32_t>& px,
                    int w, int h, const RegionRect& bound) {
  std::vector<std::uint8_t> painted(px.size(), 0);
  RegionRect box{};
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const RegionRect& r = rects[i];
    Check(0 <= r.left && r.left < r.right && r.right <= w, "rectangle inside the width");
    Check(0 <= r.top && r.top < r.bottom && r.bottom <= h, "rectangle inside the height");
    if (i == 0) {
      box = r;
    } else {
      box.left = std::min(box.left, r.left);
      box.top = std::min(box.top, r.top);
      box.right = std::max(box.right, r.right);
      box.bottom = std::max(box.bottom, r.bottom);
      const RegionRect& p = rects[i - 1];
      if (p.top == r.top) {
        Check(p.bottom == r.bottom, "one height per band");
        Check(p.right < r.left, "rectangles of a band sorted and not touching");
      } else {
        Check(p.bottom <= r.top, "bands sorted and disjoint");
      }
    }
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        std::uint8_t& cell = painted[static_cast<std::size_t>(y) * w + x];
        Check(cell == 0, "rectangles disjoint");
        cell = 1;
      }
    }
  }
  Check(box == bound, "bounding box");
  const std::uint32_t key = px[0];
  for (std::size_t i = 0; i < px.size(); ++i) {
    Check(painted[i] == (px[i] != key ? 1 : 0), "exactly the non-key pixels covered");
  }

  // Touching bands must differ, or the region would have coalesced them.
  std::size_t bandStart = 0;
  std::size_t prevStart = 0, prevEnd = 0;
  bool havePrev = false;
  while (bandStart < rects.size()) {
    std::size_t bandEnd = bandStart;
    while (bandEnd < rects.size() && rects[bandEnd].top == rects[bandStart].top) ++bandEnd;
    if (havePrev && rects[prevStart].bottom == rects[bandStart].top) {
      bool same = bandEnd - bandStart == prevEnd - prevStart;
      for (std::size_t k = 0; same && k < bandEnd - bandStart; ++k) {
        same = rects[prevStart + k].left == rects[bandStart + k].left &&
               rects[prevStart + k].right == rects[bandStart + k].right;
      }
      Check(!same, "touching bands differ");
    }
    prevStart = bandStart;
    prevEnd = bandEnd;
    havePrev = true;
    bandStart = bandEnd;
  }
}

void CheckRecordReader(const std::uint8_t* data, std::size_t size) {
  const auto byteCount = static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
  const auto rects = wisplet::platform::ParseRegionData(data, byteCount);
  if (!rects) return;
  Check(byteCount >= 32, "valid data holds a header");
  Check(rects->size() <= (byteCount - 32) / 16, "no more rectangles than the bytes hold");
  for (const auto& r : *rects) Check(r.left < r.right && r.top < r.bottom, "no empty rectangle");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckRecordReader(data, size);
  if (size < 3) return 0;

  const int w = 1 + (data[0] | (data[1] & 0x01) << 8) % 200;
  const int h = 1 + data[2] % 128;
  const std::uint8_t* body = data + 3;
  const std::size_t bodySize = size - 3;
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < px.size(); ++i) {
    // Two bits a pixel, the body repeated to fill the picture.
    const std::uint8_t b = bodySize == 0 ? 0 : body[(i / 4) % bodySize];
    px[i] = kPalette[(b >> (2 * (i % 4))) & 3];
  }

  int yields = 0;
  const std::function<void()> yieldRow = [&yields] { ++yields; };
  const wisplet::FrameScanResult scan =
      wisplet::ScanFrame(px.data(), w, h, wisplet::kFrameRegionSlots, yieldRow);
  Check(yields == h, "one yield per row");
  Check(scan.overflow == (scan.count > wisplet::kFrameRegionSlots), "overflow iff over the limit");
  Check(scan.rects.size() ==
            static_cast<std::size_t>(std::min<std::int64_t>(scan.count, wisplet::kFrameRegionSlots)),
        "rectangles stored up to the limit");

  std::vector<RegionRect> full = scan.rects;
  if (scan.overflow) {
    const wisplet::FrameScanResult all = wisplet::ScanFrame(px.data(), w, h, INT_MAX, {});
    Check(!all.overflow && all.count == scan.count, "same count without a limit");
    Check(all.bound == scan.bound, "same bound without a limit");
    for (std::size_t i = 0; i < scan.rects.size(); ++i) {
      Check(all.rects[i] == scan.rects[i], "limited rectangles are the first ones");
    }
    full = all.rects;
  }
  CheckCanonical(full, px, w, h, scan.bound);

  auto record = std::make_unique<wisplet::FrameRegionRecord>();
  const bool written = wisplet::WriteRegionRecord(scan, *record);
  Check(written == !scan.overflow, "the record takes every shape within the limit");
  if (written) {
    Check(record->DwSize() == 32 && record->IType() == 1, "header");
    Check(record->NCount() == scan.count && record->NRgnSize() == 16 * record->NCount(), "counts");
    const auto back =
        wisplet::platform::ParseRegionData(record->Data(), record->RegionDataByteCount());
    Check(back.has_value() && back->size() == scan.rects.size(), "record reads back");
    for (std::size_t i = 0; i < back->size(); ++i) {
      const auto& r = (*back)[i];
      Check(RegionRect{r.left, r.top, r.right, r.bottom} == scan.rects[i], "same rectangles");
    }
  } else {
    Check(record->DwSize() == 0, "a shape over the limit leaves the record alone");
  }
  return 0;
}

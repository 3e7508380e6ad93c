// Turns a frame picture into its window shape: the runs of pixels that differ from the key
// colour, gathered into the region's canonical banded rectangles, and written as a region record.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "frames/region_record.h"

namespace wisplet {

struct FrameScanResult {
  // The shape's rectangles in the region's canonical order: bands top to bottom, each band a
  // stretch of consecutive rows with identical runs, its rectangles left to right. Holds at
  // most maxRects of them.
  std::vector<RegionRect> rects;
  RegionRect bound{};       // bounding box of the whole shape; all 0 for the empty shape
  std::int64_t count = 0;   // rectangles of the whole shape, those beyond the limit included
  bool overflow = false;    // count > maxRects: rects holds only the first maxRects
};

// Scans width x height pixels (row-major 32-bit colour values) row by row against the key
// colour, pixel (0, 0). A run opens at a pixel that is not of the key colour when none is
// open and closes at the next pixel of the key colour, or at the row's end (right edge
// width). yieldRow, if set, runs once before each row's first pixel is read, so pending events
// are served during a long scan; the pixels must stay valid across it. A picture without
// pixels (width or height not above 0) has the empty shape and is not scanned at all.
FrameScanResult ScanFrame(const std::uint32_t* pixels, int width, int height, int maxRects,
                          const std::function<void()>& yieldRow);

// Writes the scan's shape into the record the way the window system's region-data query
// fills a buffer: dwSize 32, iType RDH_RECTANGLES, nCount, nRgnSize = 16 * nCount, rcBound =
// the bounding box (all 0 for the empty shape), then the rectangles; slots beyond nCount keep
// what they held. A shape that does not fit the record (more rectangles than slots, or a scan
// that overflowed its own limit) leaves the record untouched and gives false.
template <int Slots>
bool WriteRegionRecord(const FrameScanResult& scan, RegionRecord<Slots>& record) {
  if (scan.overflow || scan.count < 0 || scan.count > Slots ||
      scan.rects.size() != static_cast<std::size_t>(scan.count)) {
    return false;
  }
  const auto n = static_cast<std::uint32_t>(scan.count);
  record.SetHeader(kRegionHeaderSize, kRdhRectangles, n, kRegionRectSize * n,
                   n > 0 ? scan.bound : RegionRect{});
  for (std::uint32_t i = 0; i < n; ++i) record.SetRect(static_cast<int>(i), scan.rects[i]);
  return true;
}

}  // namespace wisplet

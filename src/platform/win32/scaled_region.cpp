// Scaling a region record's rectangles, validated as at scale 1 and kept per record.
#include "platform/win32/scaled_region.h"

#include <algorithm>
#include <cstring>

#include "platform/region_data.h"

namespace wisplet::win32 {
namespace {

// Far beyond any window, within what a region's coordinates may hold, so that a crafted record
// cannot overflow when scaled.
constexpr std::int64_t kCoordinateLimit = std::int64_t{1} << 27;

LONG Scaled(std::int32_t v, int scale) {
  return static_cast<LONG>(std::clamp<std::int64_t>(std::int64_t{v} * scale, -kCoordinateLimit,
                                                    kCoordinateLimit));
}

std::vector<DWORD> ScaledData(const std::vector<platform::RegionRectPx>& rects, int scale) {
  const std::size_t bytes = sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT);
  std::vector<DWORD> data((bytes + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
  auto* region = reinterpret_cast<RGNDATA*>(data.data());
  region->rdh.dwSize = sizeof(RGNDATAHEADER);
  region->rdh.iType = RDH_RECTANGLES;
  region->rdh.nCount = static_cast<DWORD>(rects.size());
  region->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  auto* out = reinterpret_cast<RECT*>(region->Buffer);
  RECT bound{0, 0, 0, 0};
  for (std::size_t i = 0; i < rects.size(); ++i) {
    out[i] = RECT{Scaled(rects[i].left, scale), Scaled(rects[i].top, scale),
                  Scaled(rects[i].right, scale), Scaled(rects[i].bottom, scale)};
    UnionRect(&bound, &bound, &out[i]);
  }
  region->rdh.rcBound = bound;
  return data;
}

}  // namespace

const RGNDATA* ScaledRegions::Find(const std::uint8_t* record, std::uint32_t byteCount) {
  if (record == nullptr) return nullptr;
  auto it = entries_.find(record);
  if (it == entries_.end() || it->second.bytes.size() != byteCount ||
      std::memcmp(it->second.bytes.data(), record, byteCount) != 0) {
    const auto rects = platform::ParseRegionData(record, byteCount);
    if (!rects) return nullptr;
    if (entries_.size() >= 256) entries_.clear();  // a safety net; the tables hold 53 records
    Entry& entry = entries_[record];
    entry.bytes.assign(record, record + byteCount);
    entry.data = ScaledData(*rects, scale_);
    it = entries_.find(record);
  }
  return reinterpret_cast<const RGNDATA*>(it->second.data.data());
}

}  // namespace wisplet::win32

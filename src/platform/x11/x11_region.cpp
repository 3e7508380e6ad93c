// Reading region records and shaping windows with them.
#include "platform/x11/x11_region.h"

#include <xcb/shape.h>

#include <algorithm>
#include <cstring>

#include "platform/region_data.h"
#include "platform/x11/x11_units.h"

namespace wisplet::platform::x11 {
namespace {

// Shapes are few (a folder has at most 51 frames); past this many the cache starts afresh so
// that switching folders all day cannot grow it without bound.
constexpr std::size_t kMaxCachedShapes = 256;
// A mask pixmap larger than this is not worth its memory; such shapes go as rectangles.
constexpr int kMaxMaskSide = 4096;

bool SameRects(const std::vector<xcb_rectangle_t>& a, const std::vector<xcb_rectangle_t>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// Whether the rectangles are in the order the server can take without sorting: bands of
// equal top and height, each below the one before, their spans left to right, none
// overlapping. A wrong claim would make the server refuse the shape.
bool IsYXBanded(const std::vector<xcb_rectangle_t>& rects) {
  for (std::size_t i = 1; i < rects.size(); ++i) {
    const xcb_rectangle_t& p = rects[i - 1];
    const xcb_rectangle_t& r = rects[i];
    if (r.y == p.y && r.height == p.height) {
      if (r.x < p.x + p.width) return false;
    } else if (r.y < p.y + p.height) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<X11Region> ParseRegionRecord(const std::uint8_t* record,
                                             std::uint32_t byteCount, int scale) {
  const std::optional<std::vector<RegionRectPx>> rects = ParseRegionData(record, byteCount);
  if (!rects) return nullptr;
  auto region = std::make_unique<X11Region>();
  region->rects.reserve(rects->size());
  std::uint64_t hash = 1469598103934665603ull;
  // Scaling every edge keeps the rectangles' banded order and keeps them apart.
  const auto device = [scale](std::int32_t v) {
    return ClampCoordinate(std::int64_t{v} * std::max(1, scale));
  };
  for (const RegionRectPx& r : *rects) {
    const std::int16_t left = device(r.left), top = device(r.top);
    const std::int16_t right = device(r.right), bottom = device(r.bottom);
    if (left >= right || top >= bottom) continue;  // wholly beyond what X can address
    const xcb_rectangle_t x{left, top, static_cast<std::uint16_t>(right - left),
                            static_cast<std::uint16_t>(bottom - top)};
    region->rects.push_back(x);
    const std::uint64_t words[] = {static_cast<std::uint16_t>(x.x),
                                   static_cast<std::uint16_t>(x.y), x.width, x.height};
    for (std::uint64_t w : words) hash = (hash ^ w) * 1099511628211ull;
  }
  region->hash = hash;
  region->banded = IsYXBanded(region->rects);
  return region;
}

ShapeCache::~ShapeCache() { Clear(); }

void ShapeCache::Clear() {
  for (auto& [hash, list] : entries_)
    for (const Entry& e : list) xcb_free_pixmap(connection_.Raw(), e.mask);
  entries_.clear();
  count_ = 0;
}

const ShapeCache::Entry* ShapeCache::Find(const X11Region& region) const {
  const auto it = entries_.find(region.hash);
  if (it == entries_.end()) return nullptr;
  for (const Entry& e : it->second)
    if (SameRects(e.rects, region.rects)) return &e;
  return nullptr;
}

const ShapeCache::Entry* ShapeCache::Add(const X11Region& region) {
  int minX = 32767, minY = 32767, maxX = -32768, maxY = -32768;
  for (const xcb_rectangle_t& r : region.rects) {
    minX = std::min<int>(minX, r.x);
    minY = std::min<int>(minY, r.y);
    maxX = std::max<int>(maxX, r.x + r.width);
    maxY = std::max<int>(maxY, r.y + r.height);
  }
  const int width = maxX - minX, height = maxY - minY;
  if (width <= 0 || height <= 0 || width > kMaxMaskSide || height > kMaxMaskSide)
    return nullptr;
  if (count_ >= kMaxCachedShapes) Clear();

  xcb_connection_t* c = connection_.Raw();
  Entry e;
  e.rects = region.rects;
  e.x = static_cast<std::int16_t>(minX);
  e.y = static_cast<std::int16_t>(minY);
  e.mask = xcb_generate_id(c);
  xcb_create_pixmap(c, 1, e.mask, connection_.Root(), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height));
  if (gc_ == 0) {
    gc_ = xcb_generate_id(c);
    const std::uint32_t values[] = {0, 0};
    xcb_create_gc(c, gc_, e.mask, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
  }
  const std::uint32_t clear = 0, set = 1;
  const xcb_rectangle_t whole{0, 0, static_cast<std::uint16_t>(width),
                              static_cast<std::uint16_t>(height)};
  xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &clear);
  xcb_poly_fill_rectangle(c, e.mask, gc_, 1, &whole);
  std::vector<xcb_rectangle_t> moved = region.rects;
  for (xcb_rectangle_t& r : moved) {
    r.x = static_cast<std::int16_t>(r.x - minX);
    r.y = static_cast<std::int16_t>(r.y - minY);
  }
  xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &set);
  xcb_poly_fill_rectangle(c, e.mask, gc_, static_cast<std::uint32_t>(moved.size()),
                          moved.data());
  auto& list = entries_[region.hash];
  list.push_back(std::move(e));
  ++count_;
  return &list.back();
}

void ShapeCache::Apply(xcb_window_t window, const X11Region& region) {
  xcb_connection_t* c = connection_.Raw();
  const Entry* e = region.rects.empty() ? nullptr : Find(region);
  if (e == nullptr && !region.rects.empty()) e = Add(region);
  if (e != nullptr) {
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, e->x, e->y, e->mask);
    return;
  }
  // An empty shape, or one too large for a mask: the rectangles themselves.
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                       region.banded ? XCB_CLIP_ORDERING_YX_BANDED : XCB_CLIP_ORDERING_UNSORTED,
                       window, 0, 0, static_cast<std::uint32_t>(region.rects.size()),
                       region.rects.data());
}

}  // namespace wisplet::platform::x11

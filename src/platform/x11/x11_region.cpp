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

// The mask as a bitmap in the server's layout: rows padded to its scanline pad, each bit in the
// unit and byte its bit and byte orders say. One PutImage of it costs the server far less than
// filling a shape's thousands of rectangles one by one.
std::vector<std::uint8_t> MaskBits(const xcb_setup_t& setup, const std::vector<xcb_rectangle_t>& rects,
                                   int minX, int minY, int width, int height, std::size_t& bytesPerRow) {
  const int unit = std::max<int>(8, setup.bitmap_format_scanline_unit);
  const int pad = std::max<int>(unit, setup.bitmap_format_scanline_pad);
  bytesPerRow = static_cast<std::size_t>((width + pad - 1) / pad) * static_cast<std::size_t>(pad / 8);
  std::vector<std::uint8_t> bits(bytesPerRow * static_cast<std::size_t>(height));
  const bool lsbBits = setup.bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
  const bool lsbBytes = setup.image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  const int unitBytes = unit / 8;
  for (const xcb_rectangle_t& r : rects) {
    for (int y = r.y - minY; y < r.y - minY + r.height; ++y) {
      std::uint8_t* row = bits.data() + bytesPerRow * static_cast<std::size_t>(y);
      const int end = r.x - minX + r.width;
      for (int x = r.x - minX; x < end;) {
        const int inUnit = lsbBits ? x % unit : unit - 1 - x % unit;  // the bit's place in its unit
        const int byte = lsbBytes ? inUnit / 8 : unitBytes - 1 - inUnit / 8;
        std::uint8_t& at = row[(x / unit) * unitBytes + byte];
        // Eight pixels from a multiple of eight share one byte, whatever the orders.
        if (x % 8 == 0 && x + 8 <= end) {
          at = 0xff;
          x += 8;
          continue;
        }
        at |= static_cast<std::uint8_t>(1u << (inUnit % 8));
        ++x;
      }
    }
  }
  return bits;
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
    const std::uint32_t values[] = {1, 0, 0};
    xcb_create_gc(c, gc_, e.mask, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                  values);
  }
  std::size_t bytesPerRow = 0;
  const std::vector<std::uint8_t> bits =
      MaskBits(*xcb_get_setup(c), region.rects, minX, minY, width, height, bytesPerRow);
  // In bands that fit the server's request size.
  const std::size_t budget = std::max<std::size_t>(connection_.MaxRequestBytes(), 4096) - 64;
  const int band = static_cast<int>(std::clamp<std::size_t>(budget / bytesPerRow, 1, 65535));
  for (int y = 0; y < height; y += band) {
    const int rows = std::min(band, height - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_XY_BITMAP, e.mask, gc_, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0, 1,
                  static_cast<std::uint32_t>(bytesPerRow * static_cast<std::size_t>(rows)),
                  bits.data() + bytesPerRow * static_cast<std::size_t>(y));
  }
  auto& list = entries_[region.hash];
  list.push_back(std::move(e));
  ++count_;
  return &list.back();
}

void ShapeCache::Apply(xcb_window_t window, const X11Region& region) {
  xcb_connection_t* c = connection_.Raw();
  if (lastWindow_ != 0 && lastWindow_ != window && lastHash_ == region.hash &&
      SameRects(lastRects_, region.rects)) {
    // Both windows' shapes stand at their own top-left corners.
    xcb_shape_combine(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_BOUNDING, window,
                      0, 0, lastWindow_);
    return;
  }
  lastWindow_ = window;
  lastHash_ = region.hash;
  lastRects_ = region.rects;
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

void ShapeCache::Forget(xcb_window_t window) {
  if (window == lastWindow_) lastWindow_ = 0;
}

}  // namespace wisplet::platform::x11

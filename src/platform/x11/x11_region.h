// Region records turned into SHAPE requests; each distinct shape is kept as a 1-bit mask pixmap
// on the server, so that an animation step reshapes a window with one small request.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11_connection.h"

namespace wisplet::platform::x11 {

class X11Region : public Region {
 public:
  // The record's non-empty rectangles in device pixels: the record's pixels times the drawing
  // scale.
  std::vector<xcb_rectangle_t> rects;
  std::uint64_t hash = 0;              // of rects, the cache key
  bool banded = false;                 // in the server's YX-banded order (the canonical form)
};

// ExtCreateRegion's checks: null unless dwSize is 32, the type is rectangles and nCount
// rectangles fit in byteCount bytes. The rectangles come out scale times larger, as the
// picture is drawn.
std::unique_ptr<X11Region> ParseRegionRecord(const std::uint8_t* record,
                                             std::uint32_t byteCount, int scale = 1);

class ShapeCache {
 public:
  explicit ShapeCache(const Connection& connection) : connection_(connection) {}
  ~ShapeCache();
  ShapeCache(const ShapeCache&) = delete;
  ShapeCache& operator=(const ShapeCache&) = delete;

  // Sets the window's bounding shape (and so its input shape) to the region. A window given the
  // shape the last one was given copies it from that window on the server: characters showing
  // the same frame (as they do from the start) cost the server one region made from a mask,
  // not one each.
  void Apply(xcb_window_t window, const X11Region& region);
  // The window's bounding shape was changed other than by Apply, or the window is gone: it is
  // no longer a shape to copy.
  void Forget(xcb_window_t window);

 private:
  xcb_window_t lastWindow_ = 0;  // 0: none to copy from
  std::uint64_t lastHash_ = 0;
  std::vector<xcb_rectangle_t> lastRects_;
  struct Entry {
    std::vector<xcb_rectangle_t> rects;
    xcb_pixmap_t mask = 0;
    std::int16_t x = 0, y = 0;
  };
  const Entry* Find(const X11Region& region) const;
  const Entry* Add(const X11Region& region);
  void Clear();

  const Connection& connection_;
  std::unordered_map<std::uint64_t, std::vector<Entry>> entries_;
  std::size_t count_ = 0;
  xcb_gcontext_t gc_ = 0;
};

}  // namespace wisplet::platform::x11

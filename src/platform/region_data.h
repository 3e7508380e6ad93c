// Reads region record bytes (the window system's RGNDATA layout) into rectangles, validating
// them as ExtCreateRegion does, so every backend builds its native shape from the same list.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace wisplet::platform {

// Pixels relative to the window's top-left corner; right and bottom are exclusive.
struct RegionRectPx {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const RegionRectPx&, const RegionRectPx&) = default;
};

// The rectangles of a region record of byteCount bytes, whose union is the shape; an empty
// list is the empty shape. nullopt when the bytes are no valid region data: fewer than a
// header's 32 bytes, dwSize other than 32, iType other than RDH_RECTANGLES (1), or more
// rectangles in nCount than byteCount holds (nRgnSize is not consulted, as the window system
// does not). Rectangles that are empty or inverted (right <= left or bottom <= top) cover no
// pixel and are left out, as the window system ignores them. The rest come in record order
// and need not be banded or disjoint: the shape is their union.
std::optional<std::vector<RegionRectPx>> ParseRegionData(const std::uint8_t* data,
                                                         std::uint32_t byteCount);

}  // namespace wisplet::platform

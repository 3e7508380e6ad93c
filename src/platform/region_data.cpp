// Region record validation shared by the backends: the checks ExtCreateRegion makes.
#include "platform/region_data.h"

#include <cstddef>

namespace wisplet::platform {
namespace {

constexpr std::uint32_t kHeaderSize = 32;  // sizeof(RGNDATAHEADER)
constexpr std::uint32_t kRectSize = 16;    // sizeof(RECT)
constexpr std::uint32_t kRectanglesType = 1;  // RDH_RECTANGLES

std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t ReadI32(const std::uint8_t* p) { return static_cast<std::int32_t>(ReadU32(p)); }

}  // namespace

std::optional<std::vector<RegionRectPx>> ParseRegionData(const std::uint8_t* data,
                                                         std::uint32_t byteCount) {
  if (data == nullptr || byteCount < kHeaderSize) return std::nullopt;
  const std::uint32_t dwSize = ReadU32(data);
  const std::uint32_t iType = ReadU32(data + 4);
  const std::uint32_t nCount = ReadU32(data + 8);
  if (dwSize != kHeaderSize || iType != kRectanglesType) return std::nullopt;
  // In 64 bits, so that a huge nCount cannot wrap around into a small size.
  if (std::uint64_t{kHeaderSize} + std::uint64_t{kRectSize} * nCount > byteCount) {
    return std::nullopt;
  }

  std::vector<RegionRectPx> rects;
  rects.reserve(nCount);
  for (std::uint32_t i = 0; i < nCount; ++i) {
    const std::uint8_t* p = data + kHeaderSize + std::size_t{kRectSize} * i;
    const RegionRectPx r{ReadI32(p), ReadI32(p + 4), ReadI32(p + 8), ReadI32(p + 12)};
    if (r.left < r.right && r.top < r.bottom) rects.push_back(r);
  }
  return rects;
}

}  // namespace wisplet::platform

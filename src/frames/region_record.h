// A shape's rectangle data in the window system's RGNDATA layout, kept as raw little-endian
// bytes so that the record is byte-for-byte what ExtCreateRegion reads, on every compiler.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace wisplet {

// Pixels relative to the picture's (and its window's) top-left corner; right and bottom are
// exclusive, as in every RECT.
struct RegionRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const RegionRect&, const RegionRect&) = default;
};

inline constexpr std::uint32_t kRegionHeaderSize = 32;  // sizeof(RGNDATAHEADER)
inline constexpr std::uint32_t kRegionRectSize = 16;    // sizeof(RECT)
inline constexpr std::uint32_t kRdhRectangles = 1;  // RDH_RECTANGLES

inline std::uint32_t ReadU32LE(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void WriteU32LE(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline RegionRect ReadRectLE(const std::uint8_t* p) {
  return {static_cast<std::int32_t>(ReadU32LE(p)), static_cast<std::int32_t>(ReadU32LE(p + 4)),
          static_cast<std::int32_t>(ReadU32LE(p + 8)),
          static_cast<std::int32_t>(ReadU32LE(p + 12))};
}

inline void WriteRectLE(std::uint8_t* p, const RegionRect& r) {
  WriteU32LE(p, static_cast<std::uint32_t>(r.left));
  WriteU32LE(p + 4, static_cast<std::uint32_t>(r.top));
  WriteU32LE(p + 8, static_cast<std::uint32_t>(r.right));
  WriteU32LE(p + 12, static_cast<std::uint32_t>(r.bottom));
}

// A 32-byte header (dwSize, iType, nCount, nRgnSize, rcBound) followed by room for Slots
// rectangles. A zero record (dwSize 0) is no valid region data.
template <int Slots>
struct RegionRecord {
  static_assert(Slots >= 0);
  static constexpr int kSlots = Slots;
  static constexpr std::size_t kByteSize = kRegionHeaderSize + kRegionRectSize * Slots;

  std::array<std::uint8_t, kByteSize> bytes{};

  std::uint32_t DwSize() const { return ReadU32LE(bytes.data()); }
  std::uint32_t IType() const { return ReadU32LE(bytes.data() + 4); }
  std::uint32_t NCount() const { return ReadU32LE(bytes.data() + 8); }
  std::uint32_t NRgnSize() const { return ReadU32LE(bytes.data() + 12); }
  RegionRect RcBound() const { return ReadRectLE(bytes.data() + 16); }

  // Slot i; a slot the record has no room for reads as the empty rectangle, so that a loop
  // driven by a damaged nCount cannot read past the record.
  RegionRect Rect(int i) const {
    if (i < 0 || i >= Slots) return {};
    return ReadRectLE(bytes.data() + kRegionHeaderSize + kRegionRectSize * i);
  }

  void SetHeader(std::uint32_t dwSize, std::uint32_t iType, std::uint32_t nCount,
                 std::uint32_t nRgnSize, const RegionRect& rcBound) {
    WriteU32LE(bytes.data(), dwSize);
    WriteU32LE(bytes.data() + 4, iType);
    WriteU32LE(bytes.data() + 8, nCount);
    WriteU32LE(bytes.data() + 12, nRgnSize);
    WriteRectLE(bytes.data() + 16, rcBound);
  }

  // Ignored for a slot the record has no room for.
  void SetRect(int i, const RegionRect& r) {
    if (i < 0 || i >= Slots) return;
    WriteRectLE(bytes.data() + kRegionHeaderSize + kRegionRectSize * i, r);
  }

  // The byte count handed to ExtCreateRegion along with the record: dwSize + nRgnSize, as the
  // window code passes it, but never more than the record holds, so that a damaged header
  // cannot make the region builder read past the record.
  std::uint32_t RegionDataByteCount() const {
    const std::uint64_t n = std::uint64_t{DwSize()} + NRgnSize();
    return n < kByteSize ? static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(kByteSize);
  }

  const std::uint8_t* Data() const { return bytes.data(); }
};

inline constexpr int kFrameRegionSlots = 2049;  // 32,816 bytes
inline constexpr int kControlRegionSlots = 8;   // 160 bytes
using FrameRegionRecord = RegionRecord<kFrameRegionSlots>;
using ControlRegionRecord = RegionRecord<kControlRegionSlots>;

static_assert(FrameRegionRecord::kByteSize == 32816);
static_assert(ControlRegionRecord::kByteSize == 160);
static_assert(sizeof(FrameRegionRecord) == 32816);
static_assert(sizeof(ControlRegionRecord) == 160);

}  // namespace wisplet

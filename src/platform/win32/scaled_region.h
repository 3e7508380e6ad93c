// Region records drawn at a drawing scale above 1: the record's rectangles, each multiplied by
// the scale, as region data for ExtCreateRegion. A frame's list is scaled once and kept, so an
// animation step builds its region from ready data, as it does at scale 1.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/win32/win32_api.h"

namespace wisplet::win32 {

class ScaledRegions {
 public:
  explicit ScaledRegions(int scale) : scale_(scale) {}

  // The scaled region data (DWORD-aligned RGNDATA) of the byteCount bytes at record, or null
  // when they are no valid region data. Valid until the next call.
  const RGNDATA* Find(const std::uint8_t* record, std::uint32_t byteCount);

 private:
  struct Entry {
    std::vector<std::uint8_t> bytes;  // the record as it was scaled
    std::vector<DWORD> data;          // its scaled RGNDATA
  };
  int scale_;
  // The program's records live in fixed tables, so few addresses ever come.
  std::unordered_map<const std::uint8_t*, Entry> entries_;
};

}  // namespace wisplet::win32

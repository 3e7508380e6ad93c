// The program's number rules: floor, conversion to 32-bit integers rounding to nearest with
// ties to even, and integer division truncating toward zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace wisplet {

// A float or double converted to a 32-bit integer: nearest, ties to even. Values outside the
// 32-bit range saturate instead of overflowing.
inline std::int32_t CLng(double value) {
  if (std::isnan(value)) return 0;
  const double down = std::floor(value);
  const double diff = value - down;
  double result = down;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(down, 2.0) != 0.0)) result = down + 1;
  if (result >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (result <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(result);
}

inline double Floor(double value) { return std::floor(value); }

}  // namespace wisplet

// The box around the pixels of a screenshot that match, for the wayland backend's tests: where
// a character, a menu or a dialog shows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>

#include "session.h"

namespace wisplet::waylandtest {

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Box&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

// The box around the pixels for which match(x, y, colour) holds; none where none does.
template <typename Match>
std::optional<Box> BoxOf(const Screen& s, Match&& match) {
  std::optional<Box> box;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      if (!match(x, y, s.At(x, y))) continue;
      if (!box) box = Box{x, y, x + 1, y + 1};
      box->left = std::min(box->left, x), box->top = std::min(box->top, y);
      box->right = std::max(box->right, x + 1), box->bottom = std::max(box->bottom, y + 1);
    }
  return box;
}

// Outside the badge's corner, where the characters' pixels are looked for.
inline bool BesideTheBadge(int x, int y) { return x >= 20 || y >= 20; }

}  // namespace wisplet::waylandtest

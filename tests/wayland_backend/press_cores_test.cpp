// The rectangles inside a character's shape that the characters' layer takes presses on: each
// inside the shape, none overlapping another, the first the largest the shape holds.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/wayland/wayland_press_cores.h"

namespace wisplet::platform::wayland {
namespace {

using Rects = std::vector<RegionRectPx>;

std::int64_t Area(const RegionRectPx& r) {
  return static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
}

// A shape drawn as rows of '#' (in) and '.' (out), one band of rectangles a row.
Rects Drawn(const std::vector<std::string>& rows) {
  Rects rects;
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size();) {
      if (rows[y][x] != '#') {
        ++x;
        continue;
      }
      std::size_t end = x;
      while (end < rows[y].size() && rows[y][end] == '#') ++end;
      rects.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(end),
                       static_cast<std::int32_t>(y + 1)});
      x = end;
    }
  return rects;
}

// The largest rectangle inside the shape, by trying every one.
std::int64_t LargestByHand(const Rects& shape, int width, int height) {
  std::int64_t best = 0;
  for (int top = 0; top < height; ++top)
    for (int left = 0; left < width; ++left)
      for (int bottom = top + 1; bottom <= height; ++bottom)
        for (int right = left + 1; right <= width; ++right) {
          bool inside = true;
          for (int y = top; y < bottom && inside; ++y)
            for (int x = left; x < right && inside; ++x) inside = RectsContain(shape, x, y);
          if (inside) best = std::max(best, static_cast<std::int64_t>(right - left) * (bottom - top));
        }
  return best;
}

// What every answer must be: within the shape, apart, largest first, none under a sixteenth of
// the first, no more than asked.
void ExpectSound(const Rects& shape, const Rects& cores, int most, const std::string& what) {
  EXPECT_LE(static_cast<int>(cores.size()), most) << what;
  for (std::size_t i = 0; i < cores.size(); ++i) {
    const RegionRectPx& c = cores[i];
    EXPECT_TRUE(c.right > c.left && c.bottom > c.top) << what;
    for (std::int32_t y = c.top; y < c.bottom; ++y)
      for (std::int32_t x = c.left; x < c.right; ++x) ASSERT_TRUE(RectsContain(shape, x, y)) << what << " core " << i;
    for (std::size_t j = 0; j < i; ++j) {
      const RegionRectPx& d = cores[j];
      EXPECT_FALSE(c.left < d.right && d.left < c.right && c.top < d.bottom && d.top < c.bottom) << what;
      EXPECT_LE(Area(c), Area(d)) << what;
    }
    EXPECT_GE(Area(c) * 16, Area(cores.front())) << what;
  }
}

TEST(PressCoresTest, DrawnShapes) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    Rects expected;  // empty: only sound, and the first the largest
  };
  const Case cases[] = {
      {"a box is its own core", {"####", "####", "####"}, {{0, 0, 4, 3}}},
      {"a ring: its four sides, the hole in none",
       {"######", "######", "##..##", "##..##", "######", "######"},
       {}},
      {"a cross: the bar across first, then the arms above and below",
       {"..##..", "..##..", "######", "######", "..##..", "..##.."},
       {{0, 2, 6, 4}, {2, 0, 4, 2}, {2, 4, 4, 6}}},
      {"a body with eye holes", {".######.", "########", "##.##.##", "########", "########", ".######."}, {}},
      {"a speck beside a body is no core: under a sixteenth of the body",
       {"########.#", "########..", "########..", "########..", "########..", "########.."},
       {{0, 0, 8, 6}}},
  };
  for (const Case& c : cases) {
    const Rects shape = Drawn(c.rows);
    const Rects cores = PressCores(shape, 4);
    ExpectSound(shape, cores, 4, c.what);
    ASSERT_FALSE(cores.empty()) << c.what;
    EXPECT_EQ(Area(cores.front()),
              LargestByHand(shape, static_cast<int>(c.rows.front().size()), static_cast<int>(c.rows.size())))
        << c.what;
    if (!c.expected.empty()) {
      EXPECT_EQ(cores, c.expected) << c.what;
    }
  }
}

TEST(PressCoresTest, NothingToPressOnGivesNoCore) {
  EXPECT_TRUE(PressCores({}).empty());
  EXPECT_TRUE(PressCores({{3, 3, 3, 9}, {5, 5, 9, 5}}).empty());  // rectangles of no area
  EXPECT_TRUE(PressCores({{0, 0, 8, 8}}, 0).empty());
}

TEST(PressCoresTest, OverlappingAndUnorderedRectanglesCountAsTheirUnion) {
  // Two overlapping boxes, given in no band order: one L of 10 x 4 and 4 x 10 pieces.
  const Rects shape = {{0, 6, 10, 10}, {0, 0, 4, 10}, {1, 7, 3, 9}};
  const Rects cores = PressCores(shape, 2);
  ExpectSound(shape, cores, 2, "an L of overlapping boxes");
  ASSERT_EQ(cores.size(), 2u);
  EXPECT_EQ(Area(cores[0]), 40);
  EXPECT_EQ(Area(cores[0]) + Area(cores[1]), 64);  // the whole L: 40 + 4 x 6
}

TEST(PressCoresTest, RandomShapesFindTheLargestRectangle) {
  std::mt19937 random(20261221);
  for (int round = 0; round < 200; ++round) {
    const int width = 3 + static_cast<int>(random() % 8), height = 3 + static_cast<int>(random() % 8);
    std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
    for (auto& row : rows)
      for (char& cell : row) cell = random() % 4 == 0 ? '.' : '#';
    const Rects shape = Drawn(rows);
    const Rects cores = PressCores(shape, 3);
    const std::string what = "round " + std::to_string(round);
    ExpectSound(shape, cores, 3, what);
    const std::int64_t largest = LargestByHand(shape, width, height);
    EXPECT_EQ(cores.empty() ? 0 : Area(cores.front()), largest) << what;
  }
}

TEST(PressCoresTest, ALargeRaggedShapeTakesItsOwnLargestRectangles) {
  // A staircase of 1,100 one-pixel rows, each a pixel further right: over a million cells of
  // its grid, so its own rectangles serve.
  Rects shape;
  for (std::int32_t y = 0; y < 1100; ++y) shape.push_back({y, y, y + 300 + (y % 7 == 0 ? 40 : 0), y + 1});
  const Rects cores = PressCores(shape, 4);
  ASSERT_FALSE(cores.empty());
  ExpectSound(shape, cores, 4, "a staircase");
  EXPECT_EQ(Area(cores.front()), 340);
}

}  // namespace
}  // namespace wisplet::platform::wayland

// Window placement in twips on real windows: whole pixels stored, read back times twips per pixel.
#include <gtest/gtest.h>

#include "platform/win32/twips.h"
#include "platform/win32/win32_platform.h"

namespace wisplet::win32 {
namespace {

TEST(TwipsToPixels, RoundsToNearestWithTiesToEven) {
  struct Case {
    double twips, tpp;
    int pixels;
  };
  const Case cases[] = {
      {0, 15, 0},      {7, 15, 0},      {8, 15, 1},       {22.5, 15, 2},  // 1.5 -> 2
      {37.5, 15, 2},   {52.5, 15, 4},   {-22.5, 15, -2},  {-37.5, 15, -2},
      {7680, 15, 512}, {45, 10, 4},     {55, 10, 6},      {1e300, 15, 1 << 24},
      {-1e300, 15, -(1 << 24)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TwipsToPixels(c.twips, c.tpp), c.pixels) << c.twips << " twips at " << c.tpp;
  }
  EXPECT_EQ(TwipsToPixels(std::nan(""), 15), 0);
}

}  // namespace
}  // namespace wisplet::win32

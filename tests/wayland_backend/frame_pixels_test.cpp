// What a layer surface's buffer holds for a frame, and the drawing scale chosen from what the
// compositor tells of the primary output: plain arithmetic, no compositor.
#include <gtest/gtest.h>

#include "platform/wayland/wayland_frame_pixels.h"
#include "platform/wayland/wayland_platform.h"

namespace wisplet::platform::wayland {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr std::uint32_t kFace = kOpaque | kButtonFaceRgb;

std::vector<std::uint32_t> Fill(const FrameLook& look, int scale) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(look.width * scale * look.height * scale), 0xDEADBEEF);
  FillFramePixels(look, scale, out.data());
  return out;
}

TEST(FramePixelsTest, KeepsThePictureInTheShapeAndNothingElse) {
  // A 3 x 2 picture; the shape keeps its middle column and, by a second rectangle that reaches
  // past the window, the whole bottom row.
  const std::vector<std::uint32_t> rgb = {0x110000, 0x220000, 0x330000,  //
                                          0x440000, 0x550000, 0x660000};
  const std::vector<RegionRectPx> shape = {{1, 0, 2, 2}, {0, 1, 9, 9}};
  FrameLook look{3, 2, rgb.data(), 3, 2, &shape};
  EXPECT_EQ(Fill(look, 1), (std::vector<std::uint32_t>{0, kOpaque | 0x220000, 0,
                                                        kOpaque | 0x440000, kOpaque | 0x550000,
                                                        kOpaque | 0x660000}));
  // No shape: the whole box.
  look.shape = nullptr;
  EXPECT_EQ(Fill(look, 1)[0], kOpaque | 0x110000);
  // An empty shape: nothing at all, premultiplied transparent is all zero.
  const std::vector<RegionRectPx> none;
  look.shape = &none;
  EXPECT_EQ(Fill(look, 1), std::vector<std::uint32_t>(6, 0));
}

TEST(FramePixelsTest, DrawsEveryPixelAsABlockAtTheScale) {
  const std::vector<std::uint32_t> rgb = {0x0000AA, 0x00BB00};
  const std::vector<RegionRectPx> shape = {{1, 0, 2, 1}};
  const FrameLook look{2, 1, rgb.data(), 2, 1, &shape};
  const std::uint32_t g = kOpaque | 0x00BB00;
  EXPECT_EQ(Fill(look, 3), (std::vector<std::uint32_t>{0, 0, 0, g, g, g,  //
                                                        0, 0, 0, g, g, g,  //
                                                        0, 0, 0, g, g, g}));
}

TEST(FramePixelsTest, AWindowLargerThanItsPictureShowsTheButtonFace) {
  const std::vector<std::uint32_t> rgb = {0x123456};
  FrameLook look{2, 2, rgb.data(), 1, 1, nullptr};
  EXPECT_EQ(Fill(look, 1), (std::vector<std::uint32_t>{kOpaque | 0x123456, kFace, kFace, kFace}));
  // No picture at all.
  look.rgb = nullptr;
  look.pictureWidth = look.pictureHeight = 0;
  EXPECT_EQ(Fill(look, 1), std::vector<std::uint32_t>(4, kFace));
}

TEST(WaylandScaleTest, TakesTheFractionalScaleRoundedHalfUpElseTheIntegerOne) {
  struct Case {
    const char* what;
    int forced;  // Scale=, 0 for none
    bool fractional;
    std::int32_t mode, logical, integer;
    int scale;
  };
  const std::vector<Case> cases = {
      {"an ordinary output", 0, false, 1920, 1920, 1, 1},
      {"the integer scale without fractional scales", 0, false, 2560, 1280, 2, 2},
      {"125 % rounds down, though wl_output says 2", 0, true, 2400, 1920, 2, 1},
      {"150 % rounds up", 0, true, 2880, 1920, 2, 2},
      {"150 % of 1366, whose logical width 911 is rounded", 0, true, 1366, 911, 2, 2},
      {"a step under 150 % (179/120)", 0, true, 1366, 916, 2, 1},
      {"250 % rounds up", 0, true, 3200, 1280, 3, 3},
      {"no larger than 4", 0, true, 7680, 1280, 6, 4},
      {"an output not yet described: the integer scale", 0, true, 0, 0, 2, 2},
      {"Scale= wins", 3, true, 1920, 1920, 1, 3},
  };
  for (const Case& c : cases) {
    DesktopSettings settings;
    settings.forcedScale = c.forced;
    EXPECT_EQ(ChooseWaylandScale(settings, c.fractional, c.mode, c.logical, c.integer), c.scale) << c.what;
  }
}

}  // namespace
}  // namespace wisplet::platform::wayland

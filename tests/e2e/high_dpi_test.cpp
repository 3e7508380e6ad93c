// The program on a high-DPI desktop (Xft.dpi set with xrdb, or the "Scale" setting; below 96
// DPI, as at 96): the characters and the badge drawn at the scale, every pixel a block of
// scale x scale device pixels, placed as on a 96-DPI screen; bouncing characters land on the
// work area's bottom; a frame too large once scaled is left out.
#include <algorithm>
#include <cmath>

#include "e2e_fixture.h"

namespace wisplet::e2e {
namespace {

// A wallpaper colour that neither the frame nor the badge's face uses.
constexpr std::uint32_t kDesktop = 0x3A6EA5;

// A 40 x 40 character: a body, a second colour inside it and a single pixel apart, so that
// colours and a lone pixel's block show on the screen.
FramePicture Character40() {
  FramePicture p;
  p.width = 40;
  p.height = 40;
  p.parts = {{{6, 4, 28, 32}, 0xD04030}, {{12, 10, 6, 5}, 0x20A040}, {{37, 38, 1, 1}, 0x2040E0}};
  return p;
}

// The Windows build takes its DPI from its Wine prefix, not from X resources.
constexpr const char* kWineDpi = "under Wine the DPI is the prefix's, not the X resources'";

struct ScaleCase {
  const char* name;
  int dpi;
  const char* scaleSetting;  // the program settings file's "Scale", or none
  int scale;
  double twipsPerPixel;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ScaleTest : public DesktopTest, public ::testing::WithParamInterface<ScaleCase> {};

// Where the spawner's centre puts a character's corner on the screen: half the program's
// screen in twips, to the nearest program pixel, drawn at the scale.
int CentreOnScreen(int devicePixels, const ScaleCase& c) {
  const int screenTwips = static_cast<int>(std::nearbyint((devicePixels / c.scale) * c.twipsPerPixel));
  return c.scale * static_cast<int>(std::nearbyint((screenTwips / 2) / c.twipsPerPixel));
}

TEST_P(ScaleTest, DrawsTheCharacterAndTheBadgeWithEveryPixelAScaledBlock) {
  if (Launch().UnderWine()) GTEST_SKIP() << kWineDpi;
  const ScaleCase& c = GetParam();
  const int s = c.scale;
  SetDesktopDpi(c.dpi);
  const FramePicture frame = Character40();
  Folder().AddCharacter("Big", {{"a.bmp", PictureFormat::Bmp, frame}});
  if (c.scaleSetting != nullptr) Folder().WriteSettings("WISPLET.ini", {{"Setting", "Scale", c.scaleSetting}});
  // 240 twips: 16 program pixels drawn at the scale, or the device pixels at scale 1.
  const int badgeSide = static_cast<int>(std::nearbyint(240 / c.twipsPerPixel)) * s;
  SetBadgeSide(badgeSide);
  X().PaintDesktop(kDesktop);
  StartProgram();
  const int side = 40 * s;
  const std::vector<TopWindow> characters = WaitForCharacters(1, side, side);
  ASSERT_EQ(characters.size(), 1u) << "no " << side << " x " << side << " character";
  const TopWindow& w = characters[0];
  EXPECT_EQ(w.x, CentreOnScreen(kScreenWidth, c));
  EXPECT_EQ(w.y, CentreOnScreen(kScreenHeight, c));
  if (s == 2) {  // 512 x 384 program pixels: the corner at the screen's middle
    EXPECT_EQ(w.x, kScreenWidth / 2);
    EXPECT_EQ(w.y, kScreenHeight / 2);
  }

  const Mask expected = frame.Shape().Scaled(s);
  Mask shape;
  Screenshot shot;
  WaitUntil(
      [&] {
        X().Grab();
        shape = X().ShapeMask(w.id, side, side);
        shot = X().Capture();
        X().Ungrab();
        return !shot.pixels.empty() && shot.At(w.x + 7 * s, w.y + 5 * s) == 0xD04030u;
      },
      milliseconds(1000));
  EXPECT_EQ(shape, expected);
  const std::vector<std::uint32_t> pixels = frame.Pixels();
  int wrong = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const std::uint32_t want = expected.At(x, y) ? pixels[static_cast<std::size_t>(y / s) * 40 + x / s]
                                                   : kDesktop;
      wrong += shot.At(w.x + x, w.y + y) != want;
    }
  EXPECT_EQ(wrong, 0) << "pixels that are not the frame's, drawn " << s << " times larger";

  // The badge: its window 240 twips square, its seven rectangles scaled as its face is.
  const std::optional<TopWindow> badge = Badge();
  ASSERT_TRUE(badge.has_value()) << "no " << badgeSide << " x " << badgeSide << " window at 0, 0";
  std::vector<Rect> rects = {{1, 1, 12, 2},  {1, 3, 13, 2}, {1, 5, 14, 5}, {1, 10, 13, 2},
                             {1, 12, 12, 1}, {3, 13, 9, 1}, {5, 14, 5, 1}};
  for (Rect& r : rects) r = {r.x * s, r.y * s, r.width * s, r.height * s};
  const std::vector<Rect> seen = X().BoundingShape(badge->id);
  EXPECT_EQ(seen, rects) << "seen " << Describe(seen);
  // Its face fills the shape in blocks of scale x scale, with nothing of its background.
  const Mask badgeShape = Mask::FromRects(badgeSide, badgeSide, rects);
  int notFace = 0, notBlock = 0;
  for (int y = 0; y < badgeSide; ++y)
    for (int x = 0; x < badgeSide; ++x) {
      const std::uint32_t p = shot.At(x, y);
      notFace += badgeShape.At(x, y) ? p == kDesktop : p != kDesktop;
      notBlock += badgeShape.At(x, y) && p != shot.At(x - x % s, y - y % s);
    }
  EXPECT_EQ(notFace, 0);
  EXPECT_EQ(notBlock, 0);
  EXPECT_TRUE(OtherWindows(side, side).empty());
  // The setting is read, never written.
  if (c.scaleSetting != nullptr) {
    const std::optional<std::string> app = Folder().ReadFile("WISPLET.ini");
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(SettingValue(*app, "Setting", "Scale"), c.scaleSetting);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, ScaleTest,
    ::testing::Values(ScaleCase{"dpi192", 192, nullptr, 2, 15},
                      ScaleCase{"dpi144", 144, nullptr, 2, 15},
                      ScaleCase{"dpi120", 120, nullptr, 1, 12},
                      ScaleCase{"dpi72", 72, nullptr, 1, 15},
                      ScaleCase{"dpi192_scale1", 192, "1", 1, 7.5},
                      ScaleCase{"dpi192_scale3", 192, "3", 3, 15}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

class HighDpiTest : public DesktopTest {};

TEST_F(HighDpiTest, AFrameTooLargeOnceScaledIsLeftOutAndTheOthersShow) {
  if (Launch().UnderWine()) GTEST_SKIP() << kWineDpi;
  SetDesktopDpi(192);
  SetBadgeSide(32);
  // 4,097 pixels across is 8,194 at scale 2: more than a frame may be drawn.
  FramePicture wide;
  wide.width = 4097;
  wide.height = 2;
  wide.parts = {{{1, 0, 4096, 2}, 0x808080}};
  FramePicture first = Character40();
  FramePicture last = Character40();
  last.parts.pop_back();
  Folder().AddCharacter("Big", {{"1.bmp", PictureFormat::Bmp, first},
                                {"2.bmp", PictureFormat::Bmp, wide},
                                {"3.bmp", PictureFormat::Bmp, last}});
  StartProgram();
  const std::vector<TopWindow> characters = WaitForCharacters(1, 80, 80);
  ASSERT_EQ(characters.size(), 1u);
  // Two rounds and more at 250 ms a frame: only the two frames that fit take turns.
  const auto changes = ShapeChanges(characters[0].id, 80, 80, milliseconds(1600));
  const Mask a = first.Shape().Scaled(2), b = last.Shape().Scaled(2);
  int seenA = 0, seenB = 0;
  for (const auto& [ms, shape] : changes) {
    EXPECT_TRUE(shape == a || shape == b) << "at " << ms << " ms a shape of no frame that fits:"
                                          << shape.Drawing();
    seenA += shape == a;
    seenB += shape == b;
  }
  EXPECT_GE(seenA, 2);
  EXPECT_GE(seenB, 2);
  EXPECT_TRUE(ProgramRunning());
}

class BounceFloorTest : public DesktopTest, public ::testing::WithParamInterface<int> {};

TEST_P(BounceFloorTest, ABouncingCharacterLandsOnTheWorkAreasBottom) {
  if (Launch().UnderWine()) GTEST_SKIP() << kWineDpi;
  const int dpi = GetParam();
  SetDesktopDpi(dpi);
  SetBadgeSide(32);
  ASSERT_TRUE(StartWindowManager()) << "IceWM did not start";
  const std::optional<Place> area = X().WorkArea();
  ASSERT_TRUE(area.has_value()) << "IceWM published no work area";
  ASSERT_LT(area->y + area->height, kScreenHeight) << "no taskbar below the work area";
  // Tall, so that it falls from the centre to the floor within a second and a half.
  FramePicture tall;
  tall.width = 40;
  tall.height = 150;
  tall.parts = {{{4, 2, 32, 148}, 0xD04030}};
  Folder().AddCharacter("Tall", {{"a.bmp", PictureFormat::Bmp, tall}});
  Folder().WriteSettings("Tall/WISPLET.ini", {{"Move", "Mode", "跳ねる"}});
  StartProgram();
  const std::vector<TopWindow> characters = WaitForCharacters(1, 80, 300);
  ASSERT_EQ(characters.size(), 1u);
  // The floor is the work area's height in program pixels (rounded down), drawn at scale 2:
  // the first landing puts the character's bottom there, and nothing takes it lower.
  const int floor = 2 * (area->height / 2);
  int lowest = 0;
  for (const Sample& sample : Track({characters[0].id}, milliseconds(3500))) {
    if (!sample.places[0]) continue;
    lowest = std::max(lowest, sample.places[0]->y + sample.places[0]->height);
    EXPECT_EQ(sample.places[0]->y % 2, 0) << "at " << sample.ms << " ms";
  }
  EXPECT_EQ(lowest, floor) << "work area " << area->y << " + " << area->height;
}

INSTANTIATE_TEST_SUITE_P(Dpis, BounceFloorTest, ::testing::Values(144, 192),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "dpi" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace wisplet::e2e

// What the program shows once it has started: the badge in the corner, one character of
// frame 0's size and shape at the screen's centre, animating through the frames in the
// order of their file names.
#include <algorithm>

#include "e2e_characters.h"
#include "e2e_fixture.h"

namespace wisplet::e2e {
namespace {

class StartupTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    Folder().AddCharacter("Alpha", AlphaFrames());
    Folder().WriteFile("Alpha/notes.txt", "not a frame");
    Folder().AddCharacter("Beta", BetaFrames());
  }
};

// A wallpaper colour that neither the frames nor the badge's face use.
constexpr std::uint32_t kDesktop = 0x3A6EA5;

// The screen pixels of a shaped window at (left, top) that do not look as its shape says:
// inside, the picture (fill, or anything but the desktop when fill is 0); outside, the desktop.
int MismatchedPixels(const Screenshot& shot, int left, int top, const Mask& shape,
                     std::uint32_t fill) {
  int wrong = 0;
  for (int y = 0; y < shape.Height(); ++y)
    for (int x = 0; x < shape.Width(); ++x) {
      const std::uint32_t seen = shot.At(left + x, top + y);
      if (!shape.At(x, y))
        wrong += seen != kDesktop;
      else
        wrong += fill != 0 ? seen != fill : seen == kDesktop;
    }
  return wrong;
}

TEST_F(StartupTest, ShowsBadgeAndOneCentredCharacterOfFrameZero) {
  X().PaintDesktop(kDesktop);
  StartProgram();
  const std::vector<TopWindow> characters = WaitForCharacters(1, 32, 32);
  ASSERT_EQ(characters.size(), 1u);
  const TopWindow& c = characters[0];
  // Reading shape and pixels under a grab keeps the animation from slipping between them;
  // the first look waits for the picture to be painted (Wine paints a moment after mapping).
  Mask shape;
  Screenshot shot;
  WaitUntil(
      [&] {
        X().Grab();
        shape = X().ShapeMask(c.id, 32, 32);
        shot = X().Capture();
        X().Ungrab();
        return !shot.pixels.empty() && shot.At(512 + 15, 384 + 15) == 0xC83232u;
      },
      milliseconds(1000));

  // The top-left corner, not the middle, at the centre: 7680 x 5760 twips at 15 a pixel.
  EXPECT_EQ(c.x, 512);
  EXPECT_EQ(c.y, 384);
  const FramePicture frame0 = AlphaFrames()[0].picture;
  EXPECT_EQ(shape, frame0.Shape());
  // The picture shows through the whole shape and the desktop through every cut-away pixel.
  EXPECT_EQ(MismatchedPixels(shot, 512, 384, frame0.Shape(), 0xC83232), 0);

  const std::optional<TopWindow> badge = Badge();
  ASSERT_TRUE(badge.has_value()) << "no 16 x 16 window at 0, 0";
  const std::vector<Rect> expected = {{1, 1, 12, 2},  {1, 3, 13, 2},  {1, 5, 14, 5},
                                      {1, 10, 13, 2}, {1, 12, 12, 1}, {3, 13, 9, 1},
                                      {5, 14, 5, 1}};
  std::vector<Rect> rects = X().BoundingShape(badge->id);
  EXPECT_EQ(rects, expected) << "seen " << Describe(rects);
  // The face fills the badge's shape and nothing of its own background shows.
  EXPECT_EQ(MismatchedPixels(shot, 0, 0, Mask::FromRects(16, 16, expected), 0), 0);

  // Only the program's windows are on the screen: nothing else was opened.
  EXPECT_TRUE(OtherWindows(32, 32).empty());

  // The first start wrote the default settings and named the first folder.
  const std::optional<std::string> app = Folder().ReadFile("WISPLET.ini");
  ASSERT_TRUE(app.has_value());
  EXPECT_EQ(SettingValue(*app, "Setting", "Folder"), "Alpha");
  const std::optional<std::string> chars = Folder().ReadFile("Alpha/WISPLET.ini");
  ASSERT_TRUE(chars.has_value());
  EXPECT_EQ(SettingValue(*chars, "Char", "Count"), "1");
  EXPECT_EQ(SettingValue(*chars, "Move", "Mode"), Cp932("静止"));
  EXPECT_EQ(SettingValue(*chars, "Location", "Mode"), Cp932("中心"));
  EXPECT_EQ(SettingValue(*chars, "Anim", "Mode"), Cp932("普通"));
  EXPECT_FALSE(Folder().ReadFile("Beta/WISPLET.ini").has_value());
}

// Which of the frames a shape is, or -1.
int FrameOf(const Mask& shape, const std::vector<FrameFile>& frames) {
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i].picture.Shape() == shape) return static_cast<int>(i);
  return -1;
}

TEST_F(StartupTest, AnimatesThroughTheFramesInFileNameOrder) {
  StartProgram();
  const std::vector<TopWindow> characters = WaitForCharacters(1, 32, 32);
  ASSERT_EQ(characters.size(), 1u);
  const std::vector<FrameFile> frames = AlphaFrames();
  // At 250 ms a frame, two and a half rounds of four frames.
  const auto changes = ShapeChanges(characters[0].id, 32, 32, milliseconds(2600));
  std::vector<int> shown;
  for (const auto& [ms, shape] : changes) {
    const int frame = FrameOf(shape, frames);
    ASSERT_NE(frame, -1) << "a shape of no frame at " << ms << " ms:" << shape.Drawing();
    shown.push_back(frame);
  }
  ASSERT_GE(shown.size(), 6u) << "the shape hardly changed";
  // A, b, C, d: the names' order without regard to case, whatever the format.
  for (std::size_t i = 1; i < shown.size(); ++i)
    EXPECT_EQ(shown[i], (shown[i - 1] + 1) % 4) << "change " << i;
  // The character stood still all the while: the default motion.
  const std::optional<Place> place = X().PlaceOf(characters[0].id);
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->x, 512);
  EXPECT_EQ(place->y, 384);
}

}  // namespace
}  // namespace wisplet::e2e

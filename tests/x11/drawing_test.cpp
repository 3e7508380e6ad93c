// What a shaped window with a picture puts on the screen, read back from the X server.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frames/region_record.h"
#include "platform/x11/x11_platform.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

TEST(DrawingTest, ShowsItsPictureInsideItsShapeAndTheScreenAroundIt) {
  platform::x11::X11Platform platform;
  Probe probe;
  TempFolder folder;
  // 6 x 4: a key-coloured border (white) around a block of four colours.
  const std::string path = folder.File("frame.bmp");
  ASSERT_TRUE(Convert({"-size", "6x4", "xc:#FFFFFF", "-fill", "#FF0000", "-draw",
                       "point 1,1", "-fill", "#00FF00", "-draw", "point 2,1", "-fill",
                       "#0000FF", "-draw", "point 3,1", "-fill", "#804020", "-draw",
                       "rectangle 1,2 4,2", "-type", "TrueColor", "BMP3:" + QString::fromStdString(path)}));
  const platform::DecodedPicture picture = platform.DecodePicture(path);
  ASSERT_EQ(picture.status, platform::DecodeStatus::Ok);

  const int x = 200, y = 150;
  const std::vector<std::uint32_t> before = probe.ScreenPixels(x, y, 6, 4);
  // The shape: row 1 from 1 to 4, row 2 from 1 to 5.
  std::vector<std::uint8_t> record(kRegionHeaderSize + 2 * kRegionRectSize);
  WriteU32LE(record.data(), 32);
  WriteU32LE(record.data() + 4, 1);
  WriteU32LE(record.data() + 8, 2);
  WriteRectLE(record.data() + 32, {1, 1, 4, 2});
  WriteRectLE(record.data() + 48, {1, 2, 5, 3});
  const platform::WindowId w = platform.CreateWindow(platform::WindowKind::Character);
  platform.MoveWindow(w, x * 15.0, y * 15.0, 6 * 15.0, 4 * 15.0);
  platform.ShowWindow(w);
  ASSERT_TRUE(platform.SetWindowRegion(
      w, platform.CreateRegion(record.data(), static_cast<std::uint32_t>(record.size()))));
  platform.SetWindowPicture(w, picture.picture);
  platform.SetTopmost(w);
  platform.DoEvents();
  platform.Flush();
  platform.Conn().Sync();

  const std::vector<std::uint32_t> after = probe.ScreenPixels(x, y, 6, 4);
  ASSERT_EQ(after.size(), 24u);
  const auto inside = [](int px, int py) {
    return (py == 1 && px >= 1 && px < 4) || (py == 2 && px >= 1 && px < 5);
  };
  for (int py = 0; py < 4; ++py) {
    for (int px = 0; px < 6; ++px) {
      const std::size_t i = static_cast<std::size_t>(py * 6 + px);
      const std::uint32_t bgr = picture.pixels[i];
      const std::uint32_t rgb = ((bgr & 0xff) << 16) | (bgr & 0xff00) | ((bgr >> 16) & 0xff);
      EXPECT_EQ(after[i], inside(px, py) ? rgb : before[i]) << "pixel " << px << "," << py;
    }
  }

  // The next frame swaps the picture without sending it again: a second window showing the
  // same picture shows the same pixels.
  const platform::WindowId w2 = platform.CreateWindow(platform::WindowKind::Character);
  platform.MoveWindow(w2, (x + 20) * 15.0, y * 15.0, 6 * 15.0, 4 * 15.0);
  platform.ShowWindow(w2);
  platform.SetWindowPicture(w2, picture.picture);
  platform.DoEvents();
  platform.Flush();
  platform.Conn().Sync();
  const std::vector<std::uint32_t> unshaped = probe.ScreenPixels(x + 20, y, 6, 4);
  ASSERT_EQ(unshaped.size(), 24u);
  EXPECT_EQ(unshaped[0], 0xFFFFFFu);
  EXPECT_EQ(unshaped[7], 0xFF0000u);
  EXPECT_EQ(unshaped[14], 0x804020u);
}

}  // namespace
}  // namespace wisplet::x11test

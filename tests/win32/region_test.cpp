// Region records handed to real windows: the shape the window system holds afterwards, read
// back with GetWindowRgn and GetRegionData, and the records it must refuse.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/win32/win32_test_support.h"

namespace wisplet::win32 {
namespace {

struct Rect {
  std::int32_t left, top, right, bottom;
};

// A region record of the given rectangles with room for slots of them, as the program builds.
std::vector<std::uint8_t> Record(const std::vector<Rect>& rects, std::uint32_t slots,
                                 std::uint32_t dwSize = 32, std::uint32_t iType = 1) {
  std::vector<std::uint8_t> bytes(32 + 16 * slots, 0);
  const std::uint32_t header[] = {dwSize, iType, static_cast<std::uint32_t>(rects.size()),
                                  static_cast<std::uint32_t>(16 * rects.size())};
  std::memcpy(bytes.data(), header, sizeof header);
  for (std::size_t i = 0; i < rects.size(); ++i)
    std::memcpy(bytes.data() + 32 + 16 * i, &rects[i], 16);
  return bytes;
}

using testing::ShapeOf;

class Win32Regions : public ::testing::Test {
 protected:
  Win32Platform platform{GetModuleHandleW(nullptr)};
};

TEST_F(Win32Regions, TheWindowTakesTheRecordsRectangles) {
  const platform::WindowId id = platform.CreateWindow(platform::WindowKind::Character);
  platform.MoveWindow(id, 0, 0, 16 * platform.TwipsPerPixelX(), 16 * platform.TwipsPerPixelY());
  platform.ShowWindow(id);
  // Two bands, the lower one split in two; the unused slots after them are ignored.
  const auto record = Record({{2, 0, 14, 3}, {0, 3, 4, 16}, {8, 3, 16, 16}}, 2049);
  auto region = platform.CreateRegion(record.data(), static_cast<std::uint32_t>(record.size()));
  ASSERT_NE(region, nullptr);
  ASSERT_TRUE(platform.SetWindowRegion(id, std::move(region)));
  const auto shape = ShapeOf(platform.NativeWindow(id));
  ASSERT_EQ(shape.size(), 3u);
  const RECT want[] = {{2, 0, 14, 3}, {0, 3, 4, 16}, {8, 3, 16, 16}};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(EqualRect(&shape[i], &want[i])) << "rectangle " << i;

  // A new shape replaces the old one; an empty record hides every pixel.
  const auto empty = Record({}, 8);
  ASSERT_TRUE(platform.SetWindowRegion(
      id, platform.CreateRegion(empty.data(), static_cast<std::uint32_t>(empty.size()))));
  EXPECT_TRUE(ShapeOf(platform.NativeWindow(id)).empty());
}

TEST_F(Win32Regions, RecordsThatAreNoRegionDataAreRefused) {
  const auto good = Record({{0, 0, 4, 4}}, 1);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint32_t count;
  };
  std::vector<Case> cases = {
      {"dwSize 33", Record({{0, 0, 4, 4}}, 1, 33), 48},
      {"dwSize 0", Record({{0, 0, 4, 4}}, 1, 0), 48},
      {"type 2", Record({{0, 0, 4, 4}}, 1, 32, 2), 48},
      {"count beyond the bytes", Record({{0, 0, 4, 4}, {4, 4, 8, 8}}, 2), 47},
      {"shorter than a header", good, 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform.CreateRegion(c.bytes.data(), c.count), nullptr) << c.what;
  }
  EXPECT_EQ(platform.CreateRegion(nullptr, 48), nullptr);
  EXPECT_NE(platform.CreateRegion(good.data(), 48), nullptr);
}

TEST_F(Win32Regions, AWindowThatIsGoneTakesNoRegion) {
  const auto record = Record({{0, 0, 4, 4}}, 1);
  const platform::WindowId id = platform.CreateWindow(platform::WindowKind::Character);
  platform.DestroyWindow(id);
  EXPECT_FALSE(platform.SetWindowRegion(id, platform.CreateRegion(record.data(), 48)));
  EXPECT_FALSE(platform.SetWindowRegion(platform.CreateWindow(platform::WindowKind::Character), nullptr));
}

}  // namespace
}  // namespace wisplet::win32

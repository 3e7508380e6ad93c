// Stacking among the characters: a character pressed with any button comes in front of the
// others, as the activation by a press puts a window on top on Windows.
#include <gtest/gtest.h>

#include "tests/win32/win32_test_support.h"

namespace wisplet::win32 {
namespace {

TEST(Win32Stacking, APressedCharacterComesInFrontOfTheOthers) {
  Win32Platform platform(GetModuleHandleW(nullptr));
  testing::Sink sink;
  std::vector<int> buttons;
  sink.onMouseDown = [&](platform::WindowId, int button, int, float, float) { buttons.push_back(button); };
  platform.SetEventSink(&sink);
  const float tpp = platform.TwipsPerPixelX();
  // Two characters overlapping at (130, 130); the later one is in front.
  platform::WindowId characters[2];
  for (int i = 0; i < 2; ++i) {
    characters[i] = platform.CreateWindow(platform::WindowKind::Character);
    platform.MoveWindow(characters[i], (100 + 20 * i) * tpp, (100 + 20 * i) * tpp, 40 * tpp, 40 * tpp);
    platform.ShowWindow(characters[i]);
    platform.SetTopmost(characters[i]);
  }
  testing::PumpFor(platform, 200);
  auto inFront = [&] { return WindowFromPoint(POINT{130, 130}); };
  ASSERT_EQ(inFront(), platform.NativeWindow(characters[1]));

  const struct {
    DWORD down, up;
    int button;
  } presses[] = {{MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, platform::kButtonRight},
                 {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, platform::kButtonMiddle},
                 {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, platform::kButtonLeft}};
  for (const auto& press : presses) {
    // Press the one behind where it shows alone: the first at (105, 105), the second at
    // (155, 155).
    const int behind = inFront() == platform.NativeWindow(characters[0]) ? 1 : 0;
    const int at = behind == 0 ? 105 : 155;
    buttons.clear();
    testing::SendPointer(at, at, 0);
    testing::SendPointer(at, at, press.down);
    testing::SendPointer(at, at, press.up);
    EXPECT_TRUE(testing::PumpUntil(platform, [&] {
      return inFront() == platform.NativeWindow(characters[behind]);
    }, 2000)) << "button " << press.button;
    EXPECT_EQ(buttons, std::vector<int>{press.button});
    for (platform::WindowId id : characters)
      EXPECT_TRUE(GetWindowLongPtrW(platform.NativeWindow(id), GWL_EXSTYLE) & WS_EX_TOPMOST);
  }
}

}  // namespace
}  // namespace wisplet::win32

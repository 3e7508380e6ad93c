// The drag: a left press runs the window system's own move loop, the window follows the
// pointer until the button is released, and timers keep firing meanwhile.
#include <gtest/gtest.h>

#include <thread>

#include "tests/win32/win32_test_support.h"

namespace wisplet::win32 {
namespace {

using testing::SendPointer;

TEST(Win32Drag, TheWindowFollowsThePointerWhileTimersGoOn) {
  Win32Platform platform(GetModuleHandleW(nullptr));
  testing::Sink sink;
  const platform::WindowId id = platform.CreateWindow(platform::WindowKind::Character);
  const float tpp = platform.TwipsPerPixelX();
  platform.MoveWindow(id, 200 * tpp, 200 * tpp, 40 * tpp, 40 * platform.TwipsPerPixelY());
  platform.ShowWindow(id);
  testing::PumpFor(platform, 300);

  const platform::TimerId timer = platform.CreateTimer();
  int ticks = 0, ticksInLoop = 0;
  bool inLoop = false, loopReturned = false;
  sink.onTimer = [&](platform::TimerId) {
    ++ticks;
    if (inLoop) ++ticksInLoop;
  };
  sink.onMouseDown = [&](platform::WindowId window, int button, int, float, float) {
    if (window != id || button != platform::kButtonLeft) return;
    inLoop = true;
    platform.RunMoveLoop(window);
    inLoop = false;
    loopReturned = true;
  };
  platform.SetEventSink(&sink);
  platform.SetTimer(timer, 20, true);

  // Another thread moves the pointer while this one sits in the move loop.
  std::thread hand([] {
    SendPointer(210, 210, 0);
    Sleep(200);
    SendPointer(210, 210, MOUSEEVENTF_LEFTDOWN);
    Sleep(400);
    for (int step = 1; step <= 10; ++step) {
      SendPointer(210 + 5 * step, 210 + 3 * step, 0);
      Sleep(30);
    }
    Sleep(300);
    SendPointer(260, 240, MOUSEEVENTF_LEFTUP);
  });
  const bool done = testing::PumpUntil(platform, [&] { return loopReturned; }, 10000);
  hand.join();
  ASSERT_TRUE(done) << "the move loop did not return";
  EXPECT_GT(ticksInLoop, 5) << "timers go on inside the move loop";
  testing::PumpFor(platform, 100);
  EXPECT_DOUBLE_EQ(platform.Left(id), 250 * tpp);
  EXPECT_DOUBLE_EQ(platform.Top(id), 230 * platform.TwipsPerPixelY());
}

}  // namespace
}  // namespace wisplet::win32

// Timers on the message queue: they fire while enabled with an interval above 0, enabling or
// a new interval restarts the countdown, and they keep firing inside modal loops.
#include <gtest/gtest.h>

#include <map>

#include "tests/win32/win32_test_support.h"

namespace wisplet::win32 {
namespace {

class Win32Timers : public ::testing::Test {
 protected:
  void SetUp() override {
    sink.onTimer = [this](platform::TimerId id) { ++fired[id]; };
    platform.SetEventSink(&sink);
  }
  Win32Platform platform{GetModuleHandleW(nullptr)};
  testing::Sink sink;
  std::map<platform::TimerId, int> fired;
};

TEST_F(Win32Timers, FireOnlyWhileEnabledWithAnInterval) {
  const platform::TimerId running = platform.CreateTimer();
  const platform::TimerId disabled = platform.CreateTimer();
  const platform::TimerId noInterval = platform.CreateTimer();
  const platform::TimerId switchedOff = platform.CreateTimer();
  const platform::TimerId destroyed = platform.CreateTimer();
  ASSERT_NE(running, 0u);
  platform.SetTimer(running, 20, true);
  platform.SetTimer(disabled, 20, false);
  platform.SetTimer(noInterval, 0, true);
  platform.SetTimer(switchedOff, 20, true);
  platform.SetTimer(switchedOff, 20, false);
  platform.SetTimer(destroyed, 20, true);
  platform.DestroyTimer(destroyed);
  ASSERT_TRUE(testing::PumpUntil(platform, [&] { return fired[running] >= 3; }));
  testing::PumpFor(platform, 100);
  EXPECT_EQ(fired[disabled], 0);
  EXPECT_EQ(fired[noInterval], 0);
  EXPECT_EQ(fired[switchedOff], 0);
  EXPECT_EQ(fired[destroyed], 0);
  // A timer set for an id that was never made does nothing.
  platform.SetTimer(999, 10, true);
  testing::PumpFor(platform, 60);
  EXPECT_EQ(fired[999], 0);
}

TEST_F(Win32Timers, SwitchingOnAgainRestartsTheCountdown) {
  const platform::TimerId slow = platform.CreateTimer();
  const platform::TimerId fast = platform.CreateTimer();
  platform.SetTimer(slow, 400, true);
  int toggles = 0;
  // The fast timer switches the slow one off and on far more often than it could fire.
  sink.onTimer = [&](platform::TimerId id) {
    ++fired[id];
    if (id == fast && toggles < 40) {
      ++toggles;
      platform.SetTimer(slow, 400, false);
      platform.SetTimer(slow, 400, true);
    }
  };
  platform.SetTimer(fast, 20, true);
  ASSERT_TRUE(testing::PumpUntil(platform, [&] { return toggles >= 40; }, 10000));
  EXPECT_EQ(fired[slow], 0);
  // Once left alone it fires.
  EXPECT_TRUE(testing::PumpUntil(platform, [&] { return fired[slow] >= 1; }));
}

TEST_F(Win32Timers, ANewIntervalRestartsTheCountdownAndTheSameOneDoesNot) {
  const platform::TimerId watched = platform.CreateTimer();
  const platform::TimerId fast = platform.CreateTimer();
  platform.SetTimer(watched, 400, true);
  int ticks = 0;
  sink.onTimer = [&](platform::TimerId id) {
    ++fired[id];
    if (id == fast && ticks < 40) {
      ++ticks;
      platform.SetTimer(watched, ticks % 2 ? 401 : 400, true);  // a running timer, new interval
    }
  };
  platform.SetTimer(fast, 20, true);
  ASSERT_TRUE(testing::PumpUntil(platform, [&] { return ticks >= 40; }, 10000));
  EXPECT_EQ(fired[watched], 0);

  // Giving a running timer its own interval again leaves its countdown alone.
  fired.clear();
  ticks = 0;
  platform.SetTimer(watched, 100, true);
  sink.onTimer = [&](platform::TimerId id) {
    ++fired[id];
    if (id == fast) platform.SetTimer(watched, 100, true);
  };
  EXPECT_TRUE(testing::PumpUntil(platform, [&] { return fired[watched] >= 2; }));
}

TEST_F(Win32Timers, TimersGoOnInsideAMessageBox) {
  const platform::TimerId timer = platform.CreateTimer();
  bool closed = false;
  sink.onTimer = [&](platform::TimerId id) {
    ++fired[id];
    if (fired[id] == 5) {
      for (HWND box : testing::ThreadWindowsOfClass(L"#32770")) {
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        closed = true;
      }
    }
  };
  platform.SetTimer(timer, 20, true);
  platform.ShowMessage("WISPLET", "timers", platform::MessageIcon::None);
  EXPECT_TRUE(closed);
  EXPECT_GE(fired[timer], 5);
}

}  // namespace
}  // namespace wisplet::win32

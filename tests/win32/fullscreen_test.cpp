// Full-screen programs in front: another process's borderless window over the primary monitor
// sends the characters aside within the second's check (hidden, timers paused, the badge left
// alone) and its end brings them back where they were; windows that only look alike do not.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "tests/win32/win32_test_support.h"

namespace wisplet::win32 {
namespace {

class Win32FullScreen : public ::testing::Test {
 protected:
  void SetUp() override { platform.SetEventSink(&sink); }

  platform::WindowId ShownCharacter(int x, int y) {
    const platform::WindowId id = platform.CreateWindow(platform::WindowKind::Character);
    platform.MoveWindow(id, x * tpp, y * tpp, 30 * tpp, 30 * tpp);
    platform.ShowWindow(id);
    platform.SetTopmost(id);
    return id;
  }
  bool Visible(platform::WindowId id) { return IsWindowVisible(platform.NativeWindow(id)) != FALSE; }
  RECT Place(platform::WindowId id) {
    RECT rect{};
    GetWindowRect(platform.NativeWindow(id), &rect);
    return rect;
  }

  Win32Platform platform{GetModuleHandleW(nullptr)};
  float tpp = platform.TwipsPerPixelX();
  testing::Sink sink;
};

TEST_F(Win32FullScreen, ABorderlessWindowOverThePrimaryHidesThemAndTheirTimersUntilItGoes) {
  const platform::WindowId badge = platform.CreateWindow(platform::WindowKind::ControlHandle);
  platform.MoveWindow(badge, 0, 0, 16 * tpp, 16 * tpp);
  platform.ShowWindow(badge);
  // Each window that was ever active costs Wine two seconds to hide under a display without a
  // window manager: one character from before and one spawned while aside.
  const platform::WindowId first = ShownCharacter(100, 100);
  const RECT before = Place(first);
  const platform::TimerId timer = platform.CreateTimer();
  std::map<platform::TimerId, int> ticks;
  sink.onTimer = [&](platform::TimerId id) { ++ticks[id]; };
  platform.SetTimer(timer, 20, true);
  // With nothing in front, the checks leave them shown.
  testing::PumpFor(platform, 1300);
  ASSERT_FALSE(platform.Aside());
  ASSERT_TRUE(Visible(first));

  std::optional<testing::CoverWindow> cover;
  cover.emplace(L"borderless");
  ASSERT_NE(cover->Window(), nullptr) << "the cover window never came to the foreground";
  // The check of every second sees it (the wait leaves room for a busy machine).
  ASSERT_TRUE(testing::PumpUntil(platform, [&] { return platform.Aside(); }, 3000));
  EXPECT_FALSE(Visible(first));
  EXPECT_TRUE(Visible(badge)) << "the badge stays";

  // Paused: no tick comes, and a timer switched on meanwhile waits as well.
  const platform::TimerId later = platform.CreateTimer();
  platform.SetTimer(later, 20, true);
  const int ticksAside = ticks[timer];
  testing::PumpFor(platform, 300);
  EXPECT_EQ(ticks[timer], ticksAside);
  EXPECT_EQ(ticks[later], 0);
  // A character spawned meanwhile stays aside with the others.
  const platform::WindowId spawned = ShownCharacter(500, 140);
  EXPECT_FALSE(Visible(spawned));
  EXPECT_TRUE(GetWindowLongPtrW(platform.NativeWindow(spawned), GWL_EXSTYLE) & WS_EX_TOPMOST);

  cover->Close();
  ASSERT_TRUE(testing::PumpUntil(platform, [&] { return !platform.Aside(); }, 3000));
  EXPECT_TRUE(Visible(first));
  EXPECT_TRUE(Visible(spawned));
  const RECT after = Place(first);
  EXPECT_TRUE(EqualRect(&before, &after)) << "back where it was";
  EXPECT_TRUE(GetWindowLongPtrW(platform.NativeWindow(first), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(testing::PumpUntil(
      platform, [&] { return ticks[timer] > ticksAside + 3 && ticks[later] > 3; }, 1000))
      << "the timers go on";
}

TEST_F(Win32FullScreen, WindowsThatOnlyLookFullScreenDoNotCount) {
  const platform::WindowId character = ShownCharacter(100, 100);
  struct Case {
    const wchar_t* style;
    bool aside;
  };
  const Case cases[] = {
      {L"borderless", true},  // the rule's own case, to show the others are told apart
      {L"caption", false},
      {L"maximized", false},
      {L"short", false},
  };
  for (const Case& c : cases) {
    testing::CoverWindow cover(c.style);
    ASSERT_NE(cover.Window(), nullptr) << "no cover window: " << host::Narrow(c.style);
    platform.CheckForeground();
    EXPECT_EQ(platform.Aside(), c.aside) << host::Narrow(c.style);
    EXPECT_EQ(Visible(character), !c.aside) << host::Narrow(c.style);
    cover.Close();
    platform.CheckForeground();
    EXPECT_FALSE(platform.Aside()) << host::Narrow(c.style);
  }
}

TEST_F(Win32FullScreen, FullScreenShowKeepsThemInFront) {
  DesktopSettings show;
  show.showOverFullScreen = true;
  Win32Platform shown(GetModuleHandleW(nullptr), show);
  const platform::WindowId character = shown.CreateWindow(platform::WindowKind::Character);
  shown.MoveWindow(character, 100 * tpp, 100 * tpp, 30 * tpp, 30 * tpp);
  shown.SetTopmost(character);
  testing::CoverWindow cover(L"borderless");
  ASSERT_NE(cover.Window(), nullptr);
  shown.CheckForeground();
  EXPECT_FALSE(shown.Aside());
  EXPECT_TRUE(IsWindowVisible(shown.NativeWindow(character)));
}

}  // namespace
}  // namespace wisplet::win32

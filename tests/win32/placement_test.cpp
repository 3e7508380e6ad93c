// Window placement in twips on real windows: whole pixels stored (nearest, ties to even) and
// read back as pixels times twips per pixel; the screen and the window styles.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/win32/twips.h"
#include "tests/win32/win32_test_support.h"

namespace wisplet::win32 {
namespace {

// Checks the conversion from twips to whole pixels on plain numbers, then the same rounding and
// its surroundings on real windows. The fixture tests each build their own Win32Platform, act
// through its twips interface, and compare the result with what the Win32 API reports for the
// native handle. Mouse tests install a sink first and then send messages straight to the window,
// so a press travels from window message through the platform to the test's lambda.
TEST(TwipsToPixels, RoundsToNearestWithTiesToEven) {
  struct Case {
    double twips, tpp;
    int pixels;
  };
  // Ties land on even pixels in both directions: 37.5 / 15 = 2.5 gives 2, while 52.5 / 15 = 3.5
  // gives 4. Huge values are clamped to 2^24 either way instead of overflowing int.
  const Case cases[] = {
      {0, 15, 0},      {7, 15, 0},      {8, 15, 1},       {22.5, 15, 2},  // 1.5 -> 2
      {37.5, 15, 2},   {52.5, 15, 4},   {-22.5, 15, -2},  {-37.5, 15, -2},
      {7680, 15, 512}, {45, 10, 4},     {55, 10, 6},      {1e300, 15, 1 << 24},
      {-1e300, 15, -(1 << 24)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TwipsToPixels(c.twips, c.tpp), c.pixels) << c.twips << " twips at " << c.tpp;
  }
  // Neither a NaN nor a zero divisor has a meaningful pixel count, so both must give 0.
  EXPECT_EQ(TwipsToPixels(std::nan(""), 15), 0);
  EXPECT_EQ(TwipsToPixels(100, 0), 0);
}

class Win32Windows : public ::testing::Test {
 protected:
  Win32Platform platform{GetModuleHandleW(nullptr)};
  // Initialised from platform, so it must stay declared after it. The placement tests use this
  // horizontal factor for vertical distances too.
  float tpp = platform.TwipsPerPixelX();
  // Asks the window system directly, in screen pixels, so the platform's own getters are not
  // checked against themselves. A failed query leaves an all-zero rectangle.
  RECT PixelsOf(platform::WindowId id) {
    RECT rect{};
    GetWindowRect(platform.NativeWindow(id), &rect);
    return rect;
  }
};

TEST_F(Win32Windows, TwipsPerPixelComesFromTheLogicalDpi) {
  HDC screen = GetDC(nullptr);
  // An inch holds 1440 twips, so 96 dpi gives 15 twips per pixel.
  EXPECT_FLOAT_EQ(platform.TwipsPerPixelX(), 1440.0f / GetDeviceCaps(screen, LOGPIXELSX));
  EXPECT_FLOAT_EQ(platform.TwipsPerPixelY(), 1440.0f / GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  EXPECT_FLOAT_EQ(platform.ScreenWidth(), GetSystemMetrics(SM_CXSCREEN) * platform.TwipsPerPixelX());
  EXPECT_FLOAT_EQ(platform.ScreenHeight(), GetSystemMetrics(SM_CYSCREEN) * platform.TwipsPerPixelY());
  // System metrics pass through in pixels, unlike the screen size above, which is converted to
  // twips.
  EXPECT_EQ(platform.GetSystemMetrics(SM_CYCAPTION), GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(platform.GetSystemMetrics(SM_CYFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN));
}

TEST_F(Win32Windows, PlacesWholePixelsAndReadsThemBackInTwips) {
  const platform::WindowId id = platform.CreateWindow(platform::WindowKind::Character);
  ASSERT_NE(id, 0u);
  // Half a pixel rounds to the even neighbour.
  platform.MoveWindow(id, 10.5 * tpp, 11.5 * tpp, 32.4 * tpp, 20.6 * tpp);
  RECT rect = PixelsOf(id);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 12);
  // The size is rounded on its own, not derived from rounded edges: the right edge at 10.5 + 32.4
  // = 42.9 would round to 43 and make the width 33.
  EXPECT_EQ(rect.right - rect.left, 32);
  EXPECT_EQ(rect.bottom - rect.top, 21);
  EXPECT_DOUBLE_EQ(platform.Left(id), 10 * tpp);
  EXPECT_DOUBLE_EQ(platform.Top(id), 12 * tpp);
  EXPECT_DOUBLE_EQ(platform.Width(id), 32 * tpp);
  EXPECT_DOUBLE_EQ(platform.Height(id), 21 * tpp);

  // Each single setter changes only its own edge or size.
  platform.SetLeft(id, 100 * tpp);
  // One extra twip is well below half a pixel, so it must vanish: at 15 twips per pixel, 751 / 15
  // rounds to 50.
  platform.SetTop(id, 50 * tpp + 1);
  rect = PixelsOf(id);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, 50);
  EXPECT_EQ(rect.right - rect.left, 32);
  EXPECT_EQ(rect.bottom - rect.top, 21);
  platform.SetHeight(id, 240);
  platform.SetWidth(id, 480);
  rect = PixelsOf(id);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, 50);
  // Computed rather than fixed so it holds at any dpi; at 15 twips per pixel 480 twips are 32
  // pixels.
  EXPECT_DOUBLE_EQ(platform.Width(id), std::nearbyint(480 / tpp) * tpp);
  EXPECT_DOUBLE_EQ(platform.Height(id), std::nearbyint(240 / tpp) * tpp);

  // Off the screen is a place like any other.
  platform.MoveWindow(id, -300 * tpp, -7 * tpp, 5 * tpp, 5 * tpp);
  EXPECT_DOUBLE_EQ(platform.Left(id), -300 * tpp);
  EXPECT_DOUBLE_EQ(platform.Top(id), -7 * tpp);
}

TEST_F(Win32Windows, BorderlessPopupsWithoutTaskbarButtonsHiddenUntilShown) {
  for (auto kind : {platform::WindowKind::Character, platform::WindowKind::ControlHandle,
                    platform::WindowKind::Hidden}) {
    const platform::WindowId id = platform.CreateWindow(kind);
    HWND hwnd = platform.NativeWindow(id);
    ASSERT_NE(hwnd, nullptr);
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER));
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(exStyle & (WS_EX_APPWINDOW | WS_EX_TOPMOST));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    platform.MoveWindow(id, 0, 0, 240, 240);
    platform.ShowWindow(id);
    // Showing a Hidden window must leave it invisible, while the other kinds appear.
    EXPECT_EQ(IsWindowVisible(hwnd) != FALSE, kind != platform::WindowKind::Hidden);
  }
}

TEST_F(Win32Windows, TopmostShowsTheWindowWithoutMovingOrSizingIt) {
  const platform::WindowId id = platform.CreateWindow(platform::WindowKind::Character);
  platform.MoveWindow(id, 150, 300, 480, 240);
  const RECT before = PixelsOf(id);
  // No ShowWindow call comes first: SetTopmost itself has to make the window visible.
  EXPECT_TRUE(platform.SetTopmost(id));
  HWND hwnd = platform.NativeWindow(id);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  const RECT after = PixelsOf(id);
  EXPECT_TRUE(EqualRect(&before, &after));
  EXPECT_FALSE(platform.SetTopmost(9999));
}

TEST_F(Win32Windows, MousePressesReachTheSinkInTwipsWithButtonAndShift) {
  testing::Sink sink;
  struct Press {
    platform::WindowId window;
    int button, shift;
    float x, y;
  };
  std::vector<Press> presses;
  sink.onMouseDown = [&](platform::WindowId w, int b, int s, float x, float y) {
    presses.push_back({w, b, s, x, y});
  };
  platform.SetEventSink(&sink);
  const platform::WindowId id = platform.CreateWindow(platform::WindowKind::ControlHandle);
  HWND hwnd = platform.NativeWindow(id);
  // SendMessageW runs the window procedure before it returns, so no message pumping is needed.
  // MAKELPARAM packs x in the low word and y in the high word.
  SendMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 4));
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL, MAKELPARAM(0, 0));
  SendMessageW(hwnd, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(1, 0));
  // Stops here on a wrong count, since the checks below index the vector.
  ASSERT_EQ(presses.size(), 3u);
  EXPECT_EQ(presses[0].window, id);
  EXPECT_EQ(presses[0].button, platform::kButtonRight);
  EXPECT_EQ(presses[0].shift, 0);
  EXPECT_FLOAT_EQ(presses[0].x, 3 * tpp);
  EXPECT_FLOAT_EQ(presses[0].y, 4 * platform.TwipsPerPixelY());
  EXPECT_EQ(presses[1].button, platform::kButtonLeft);
  // Shift and Control together give 3; the held button's own flag adds nothing, as the 0 for the
  // right press shows.
  EXPECT_EQ(presses[1].shift, 3);
  EXPECT_EQ(presses[2].button, platform::kButtonMiddle);
}

TEST_F(Win32Windows, AWindowMayBeDestroyedFromItsOwnPressHandler) {
  testing::Sink sink;
  platform::WindowId id = platform.CreateWindow(platform::WindowKind::Character);
  HWND hwnd = platform.NativeWindow(id);
  // The window goes away while its own procedure is still running, so the backend must not rely on
  // that window once the sink returns.
  sink.onMouseDown = [&](platform::WindowId w, int, int, float, float) { platform.DestroyWindow(w); };
  platform.SetEventSink(&sink);
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(platform.NativeWindow(id), nullptr);
  EXPECT_DOUBLE_EQ(platform.Left(id), 0);  // a gone window reads as nothing, never crashes
}

TEST_F(Win32Windows, ProgramFolderIsTheExecutablesFolder) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  // Cuts at the last backslash and drops it, so the folder is expected without a trailing
  // separator.
  folder.resize(folder.find_last_of(L'\\'));
  EXPECT_EQ(host::Widen(platform.ProgramFolder()), folder);
}

TEST_F(Win32Windows, ClockTicksIncrease) {
  const std::uint64_t first = platform.ClockTicks();
  Sleep(2);
  // The comparison is strict, so the clock must advance by at least one tick during the short
  // sleep.
  EXPECT_GT(platform.ClockTicks(), first);
}

}  // namespace
}  // namespace wisplet::win32

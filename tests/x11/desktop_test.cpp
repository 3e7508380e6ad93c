// The desktop around the program: screen size and DPI, the work area behind the floor line, a
// full-screen window in front, and behaviour under a window manager with a taskbar (IceWM).
#include <gtest/gtest.h>

#include <QProcess>
#include <cstdlib>

#include "platform/x11/x11_dialog.h"
#include "platform/x11/x11_platform.h"
#include "test_window_manager.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

using namespace std::chrono_literals;
using platform::WindowKind;

void SetRootProperty(const Probe& probe, const char* name, xcb_atom_t type, int format,
                     const void* data, std::uint32_t count) {
  xcb_change_property(probe.Raw(), XCB_PROP_MODE_REPLACE, probe.Root(), probe.Atom(name), type,
                      static_cast<std::uint8_t>(format), count, data);
  std::free(xcb_get_input_focus_reply(probe.Raw(), xcb_get_input_focus(probe.Raw()), nullptr));
}

void DeleteRootProperty(const Probe& probe, const char* name) {
  xcb_delete_property(probe.Raw(), probe.Root(), probe.Atom(name));
  std::free(xcb_get_input_focus_reply(probe.Raw(), xcb_get_input_focus(probe.Raw()), nullptr));
}

TEST(DesktopTest, MeasuresTheScreenInTwipsAtNinetySixDpi) {
  platform::x11::X11Platform platform;
  EXPECT_EQ(platform.TwipsPerPixelX(), 15.0f);
  EXPECT_EQ(platform.TwipsPerPixelY(), 15.0f);
  EXPECT_EQ(platform.ScreenWidth(), 1024 * 15.0f);
  EXPECT_EQ(platform.ScreenHeight(), 768 * 15.0f);
  // No window manager, no work area: the floor line is the screen's bottom.
  EXPECT_EQ(platform.GetSystemMetrics(platform::SM_CYFULLSCREEN), 768);
  EXPECT_EQ(platform.GetSystemMetrics(platform::SM_CYCAPTION), 0);
}

TEST(DesktopTest, TakesTwipsPerPixelFromTheDesktopsDpi) {
  Probe probe;
  const char resources[] = "Xft.antialias:\t1\nXft.dpi:\t120\n";
  SetRootProperty(probe, "RESOURCE_MANAGER", XCB_ATOM_STRING, 8, resources,
                  sizeof resources - 1);
  {
    platform::x11::X11Platform platform;
    EXPECT_EQ(platform.TwipsPerPixelX(), 12.0f);
    EXPECT_EQ(platform.ScreenWidth(), 1024 * 12.0f);
    const platform::WindowId w = platform.CreateWindow(WindowKind::Character);
    platform.MoveWindow(w, 18, 30, 600, 606);  // 1.5, 2.5, 50, 50.5 pixels
    platform.ShowWindow(w);
    platform.DoEvents();
    platform.Flush();
    platform.Conn().Sync();
    const Probe::Geometry g = probe.RootGeometry(platform.NativeWindow(w));
    EXPECT_EQ(g.x, 2);
    EXPECT_EQ(g.y, 2);
    EXPECT_EQ(g.height, 50);
    EXPECT_EQ(platform.Height(w), 600.0);
  }
  DeleteRootProperty(probe, "RESOURCE_MANAGER");
}

TEST(DesktopTest, FollowsTheWorkAreaOfTheCurrentDesktop) {
  Probe probe;
  platform::x11::X11Platform platform;
  const std::uint32_t areas[] = {0, 0, 1024, 740, 0, 20, 1024, 700};
  SetRootProperty(probe, "_NET_WORKAREA", XCB_ATOM_CARDINAL, 32, areas, 8);
  const auto metric = [&] {
    platform.DoEvents();
    return platform.GetSystemMetrics(platform::SM_CYFULLSCREEN);
  };
  EXPECT_TRUE(RunEventsUntil(platform, [&] { return metric() == 740; }, 2000ms));
  const std::uint32_t second = 1;
  SetRootProperty(probe, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, 32, &second, 1);
  EXPECT_TRUE(RunEventsUntil(platform, [&] { return metric() == 700; }, 2000ms));
  DeleteRootProperty(probe, "_NET_WORKAREA");
  DeleteRootProperty(probe, "_NET_CURRENT_DESKTOP");
  EXPECT_TRUE(RunEventsUntil(platform, [&] { return metric() == 768; }, 2000ms));
}

// A window of the test's own that says it is full screen and active, as a window manager
// would say of another program's window; on a bare server nobody else changes either.
class FullScreenWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    window = probe.CreateForeignWindow(0, 0, 1024, 768);
    SetFullScreen(true);
    SetActive(window);
  }
  void TearDown() override {
    DeleteRootProperty(probe, "_NET_ACTIVE_WINDOW");
    DeleteRootProperty(probe, "_NET_WORKAREA");
  }
  void SetFullScreen(bool on) {
    const xcb_atom_t state = probe.Atom("_NET_WM_STATE_FULLSCREEN");
    xcb_change_property(probe.Raw(), XCB_PROP_MODE_REPLACE, window, probe.Atom("_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, on ? 1 : 0, &state);
    std::free(xcb_get_input_focus_reply(probe.Raw(), xcb_get_input_focus(probe.Raw()), nullptr));
  }
  void SetActive(xcb_window_t active) {
    SetRootProperty(probe, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, 32, &active, 1);
  }
  Probe probe;
  xcb_window_t window = 0;
};

TEST_F(FullScreenWindowTest, WhileAsideTheWindowsStateIsLookedAtWithoutItsEvents) {
  platform::x11::X11Platform platform;
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return platform.Aside(); }, 2000ms));
  // Aside, the program is told nothing of the window's properties (a game retitling itself
  // would wake it on every frame), yet it finds out within a second or so that the window
  // left full screen, with no other sign of it (no new place, no other active window).
  const auto told = [&] {
    auto reply = std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)>(
        xcb_get_window_attributes_reply(
            platform.Conn().Raw(), xcb_get_window_attributes(platform.Conn().Raw(), window),
            nullptr),
        &std::free);
    return reply ? reply->your_event_mask : ~0u;
  };
  EXPECT_EQ(told() & XCB_EVENT_MASK_PROPERTY_CHANGE, 0u);
  SetFullScreen(false);
  EXPECT_TRUE(RunEventsUntil(platform, [&] { return !platform.Aside(); }, 3000ms))
      << "still aside for a window no longer full screen";
  // Back in front, its state comes as events again.
  EXPECT_NE(told() & XCB_EVENT_MASK_PROPERTY_CHANGE, 0u);
  SetFullScreen(true);
  EXPECT_TRUE(RunEventsUntil(platform, [&] { return platform.Aside(); }, 2000ms));
}

TEST_F(FullScreenWindowTest, TheRootNamedAsTheActiveWindowLeavesTheRootsEventsAlone) {
  platform::x11::X11Platform platform;
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return platform.Aside(); }, 2000ms));
  // Some window managers name the root when no window is active.
  SetActive(probe.Root());
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return !platform.Aside(); }, 2000ms));
  SetActive(window);
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return platform.Aside(); }, 2000ms));
  // From here on the root still tells of the active window and of the work area.
  SetActive(0);
  EXPECT_TRUE(RunEventsUntil(platform, [&] { return !platform.Aside(); }, 2000ms))
      << "a change of the active window went unnoticed";
  const std::uint32_t area[] = {0, 0, 1024, 740};
  SetRootProperty(probe, "_NET_WORKAREA", XCB_ATOM_CARDINAL, 32, area, 4);
  EXPECT_TRUE(RunEventsUntil(
      platform, [&] { return platform.GetSystemMetrics(platform::SM_CYFULLSCREEN) == 740; },
      2000ms))
      << "a change of the work area went unnoticed";
}

// ---- under a window manager

class WindowManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    // On the tests' display (DISPLAY, set by main); 300 ms more to let it finish drawing its
    // taskbar before windows are judged against it.
    wm = std::make_unique<testsupport::WindowManager>(std::getenv("DISPLAY"), 300ms);
    if (!wm->Ok()) GTEST_SKIP() << "IceWM did not start";
    platform = std::make_unique<platform::x11::X11Platform>();
  }
  void TearDown() override {
    platform.reset();
    wm.reset();
  }
  std::unique_ptr<testsupport::WindowManager> wm;
  std::unique_ptr<platform::x11::X11Platform> platform;
  Probe probe;
};

xcb_window_t Parent(const Probe& probe, xcb_window_t w) {
  auto reply = std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)>(
      xcb_query_tree_reply(probe.Raw(), xcb_query_tree(probe.Raw(), w), nullptr), &std::free);
  return reply ? reply->parent : 0;
}

// The outermost frame a window manager put around a window.
xcb_window_t TopLevel(const Probe& probe, xcb_window_t w) {
  for (xcb_window_t parent = Parent(probe, w); parent != 0 && parent != probe.Root();
       parent = Parent(probe, w))
    w = parent;
  return w;
}

TEST_F(WindowManagerTest, CharactersAndTheHandleStandExactlyWherePlacedWithoutFrames) {
  const platform::WindowId handle = platform->CreateWindow(WindowKind::ControlHandle);
  platform->MoveWindow(handle, 0, 0, 240, 240);
  platform->ShowWindow(handle);
  const platform::WindowId character = platform->CreateWindow(WindowKind::Character);
  platform->MoveWindow(character, 7680, 5760, 960, 960);
  platform->ShowWindow(character);
  platform->SetTopmost(character);
  RunEventsFor(*platform, 300ms);
  platform->Conn().Sync();
  for (const auto& [id, x, y, size] :
       {std::tuple{handle, 0, 0, 16}, std::tuple{character, 512, 384, 64}}) {
    const xcb_window_t w = platform->NativeWindow(id);
    // Not taken into a frame by the window manager, hence in no taskbar or pager either.
    EXPECT_EQ(Parent(probe, w), probe.Root());
    const Probe::Geometry g = probe.RootGeometry(w);
    EXPECT_EQ(g.x, x);
    EXPECT_EQ(g.y, y);
    EXPECT_EQ(g.width, size);
    EXPECT_TRUE(probe.Mapped(w));
  }
  // The taskbar at the bottom takes its share of the floor line's height.
  const std::vector<std::uint32_t> area = probe.Cardinals(probe.Root(), "_NET_WORKAREA");
  ASSERT_GE(area.size(), 4u);
  EXPECT_LT(area[3], 768u);
  EXPECT_EQ(platform->GetSystemMetrics(platform::SM_CYFULLSCREEN), static_cast<int>(area[3]));
  // The topmost character is above the taskbar too.
  const std::vector<xcb_window_t> stack = probe.Stacking();
  EXPECT_EQ(stack.back(), platform->NativeWindow(character));
}

TEST_F(WindowManagerTest, TheDialogsOuterSizeIncludesTheFrameAndItOpensWhereCentred) {
  // A topmost character at the screen's centre, where the dialog opens, as the default
  // character's corner stands: the dialog must come above it, or its button is out of reach.
  const platform::WindowId character = platform->CreateWindow(WindowKind::Character);
  platform->MoveWindow(character, 7680, 5760, 960, 960);
  platform->ShowWindow(character);
  platform->SetTopmost(character);
  RunEventsFor(*platform, 300ms);
  platform::DialogModel model;
  model.caption = "ﾊﾞｰｼﾞｮﾝ情報";
  model.clientWidth = 3945;
  model.clientHeight = 1140;
  platform::DialogControl ok;
  ok.kind = platform::DialogControl::Kind::Button;
  ok.text = "OK";
  ok.left = 3075, ok.top = 120, ok.width = 795, ok.height = 345;
  ok.isDefault = true;
  ok.closesDialog = true;
  model.controls = {ok};
  std::unique_ptr<platform::Dialog> dialog = platform->CreateDialog(model);
  const float outerWidth = dialog->OuterWidth(), outerHeight = dialog->OuterHeight();
  EXPECT_GT(outerWidth, 3945.0f);
  EXPECT_GT(outerHeight, 1140.0f + 15 * 10);  // a title bar of some height
  const float left = (platform->ScreenWidth() - outerWidth) / 2;
  const float top = (platform->ScreenHeight() - outerHeight) / 2;
  dialog->SetLeft(left);
  dialog->SetTop(top);
  const xcb_window_t native = static_cast<platform::x11::X11Dialog&>(*dialog).Window().Id();
  Probe::Geometry frame, client;
  std::vector<std::uint32_t> states;
  bool dialogAbove = false;
  bool watchdogFired = false;
  Later later(*platform);
  later.Run(900, [&] {
    frame = probe.RootGeometry(TopLevel(probe, native));
    client = probe.RootGeometry(native);
    states = probe.Cardinals(native, "_NET_WM_STATE");
    const std::vector<xcb_window_t> stack = probe.Stacking();
    const auto at = [&stack](xcb_window_t w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
    dialogAbove = at(TopLevel(probe, native)) > at(platform->NativeWindow(character));
    QProcess::startDetached("xdotool", {"key", "Return"});
  });
  later.Watchdog(6000, &watchdogFired);
  dialog->ShowModal();
  EXPECT_FALSE(watchdogFired) << "Enter did not close the dialog";
  // The frame's corner is where the centring put it; the frame has the outer size.
  EXPECT_NEAR(frame.x, left / 15, 1);
  EXPECT_NEAR(frame.y, top / 15, 1);
  EXPECT_EQ(frame.width * 15.0f, outerWidth);
  EXPECT_EQ(frame.height * 15.0f, outerHeight);
  EXPECT_EQ(client.width, 263);
  EXPECT_TRUE(dialogAbove) << "the character covers the dialog";
  // No task-bar entry; modal, and above the characters.
  for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_MODAL", "_NET_WM_STATE_ABOVE"}) {
    SCOPED_TRACE(state);
    EXPECT_NE(std::find(states.begin(), states.end(), probe.Atom(state)), states.end());
  }
}

}  // namespace
}  // namespace wisplet::x11test

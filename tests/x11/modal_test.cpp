// The modal parts driven as a person would (xdotool): message boxes, the version dialog, the
// popup menu opened by a right press, and the drag loop.
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <functional>

#include "platform/drawn/drawing_library.h"
#include "platform/x11/x11_dialog.h"
#include "platform/x11/x11_platform.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

using namespace std::chrono_literals;
using platform::WindowKind;

// Sends real pointer and key input through xdotool while a blocking call (a message box, a dialog,
// a menu or the move loop) runs on the test's own thread. The test cannot act while such a call
// blocks, so it queues its steps on the fixture's Later beforehand; they run inside the modal
// loop, note what they see in locals, and the expectations follow once the call returns. Recorder
// counts the timer ticks and presses that reach the program, and its hook lets a test enter a menu
// or a drag from within a press. A watchdog queued before the blocking call sets a flag that fails
// the test.
class Recorder : public platform::EventSink {
 public:
  void OnTimer(platform::TimerId) override { ++timers; }
  void OnMouseDown(platform::WindowId window, int button, int, float x, float y) override {
    ++presses;
    lastWindow = window;
    lastButton = button;
    lastX = x;
    lastY = y;
    // Called last, because the hook may block in a menu or a drag until that ends; the counts and
    // the last press are already up to date by then.
    if (onPress) onPress(window, button);
  }
  int timers = 0, presses = 0, lastButton = 0;
  platform::WindowId lastWindow = 0;
  float lastX = 0, lastY = 0;
  std::function<void(platform::WindowId, int)> onPress;
};

class ModalTest : public testing::Test {
 protected:
  ModalTest() {
    platform.SetEventSink(&recorder);
    // Parks the pointer clear of the character windows, which reach no further than 320, 320, so a
    // position left by an earlier test cannot matter.
    Xdotool({"mousemove", "900", "700"});
  }
  // Runs after each test body, so a watchdog that fired fails the test even where the body does
  // not check the flag.
  ~ModalTest() override { EXPECT_FALSE(watchdogFired) << "a modal window had to be closed"; }

  // A character window at the given pixels, shown and topmost.
  platform::WindowId Character(int x, int y, int size) {
    const platform::WindowId id = platform.CreateWindow(WindowKind::Character);
    // Twips from pixels at 96 DPI, 15 to the pixel: a corner at 40 becomes 600.
    platform.MoveWindow(id, x * 15.0, y * 15.0, size * 15.0, size * 15.0);
    platform.ShowWindow(id);
    platform.SetTopmost(id);
    platform.DoEvents();
    platform.Flush();
    // The window must stand on the server before xdotool, a client of its own, points at it.
    platform.Conn().Sync();
    return id;
  }

  platform::x11::X11Platform platform;
  Recorder recorder;
  Probe probe;
  bool watchdogFired = false;
  Later later{platform};  // goes first, before what its actions refer to
};

TEST_F(ModalTest, AMessageBoxClosesWithEnterAndHoldsOffTheMouseMeanwhile) {
  const platform::WindowId w = Character(40, 40, 40);
  const platform::TimerId timer = platform.CreateTimer();
  platform.SetTimer(timer, 20, true);
  // 60, 60 lies inside the character, which covers 40 to 79 both ways, so this click would count
  // as a press if the box let it through.
  later.Xdotool(400, {"mousemove", "60", "60", "click", "1"});
  later.Xdotool(900, {"key", "Return"});
  later.Watchdog(6000, &watchdogFired);
  // Where the box stands: centred on the primary monitor (here the whole screen).
  Probe::Geometry box;
  // Measured after the click at 400 and before Return at 900, while the box is still open.
  later.Run(700, [&] {
    if (const xcb_window_t shown = platform.OpenDialogWindow()) box = probe.RootGeometry(shown);
  });
  platform.ShowMessage("WISPLET", "対象となるフォルダが存在しません。", platform::MessageIcon::Error);
  EXPECT_FALSE(watchdogFired);
  ASSERT_GT(box.width, 0);
  // An odd difference leaves half a pixel: a box 301 wide would centre at 361.5, hence the
  // tolerance of one.
  EXPECT_NEAR(box.x, (1024 - box.width) / 2.0, 1.0);
  EXPECT_NEAR(box.y, (768 - box.height) / 2.0, 1.0);
  // Timers went on while the box was open; the click did not reach the window.
  EXPECT_GE(recorder.timers, 10);
  // Gives a press that was merely held back the time to arrive and be counted.
  RunEventsFor(platform, 200ms);
  EXPECT_EQ(recorder.presses, 0);
  // With the box gone the window takes presses again, in twips from its corner.
  ASSERT_TRUE(Xdotool({"mousemove", "62", "63", "click", "1"}));
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return recorder.presses == 1; }));
  EXPECT_EQ(recorder.lastWindow, w);
  EXPECT_EQ(recorder.lastButton, platform::kButtonLeft);
  // The click at 62, 63 is 22 and 23 pixels from the window's corner at 40, 40, so 330 and 345
  // twips.
  EXPECT_EQ(recorder.lastX, 22 * 15.0f);
  EXPECT_EQ(recorder.lastY, 23 * 15.0f);
  ASSERT_TRUE(Xdotool({"click", "3"}));
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return recorder.presses == 2; }));
  EXPECT_EQ(recorder.lastButton, platform::kButtonRight);
  ASSERT_TRUE(Xdotool({"click", "2"}));
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return recorder.presses == 3; }));
  EXPECT_EQ(recorder.lastButton, platform::kButtonMiddle);
}

// Places and sizes are in twips, so the client area of 3945 by 1140 is 263 by 76 pixels. The
// button is both the default and the one that closes the dialog, which is what lets Enter end
// ShowModal.
platform::DialogModel VersionModel() {
  platform::DialogModel model;
  model.caption = "ﾊﾞｰｼﾞｮﾝ情報";
  model.clientWidth = 3945;
  model.clientHeight = 1140;
  platform::DialogControl image;
  image.kind = platform::DialogControl::Kind::Image;
  image.name = "Image1";
  image.left = 105, image.top = 195, image.width = 480, image.height = 480;
  platform::DialogControl title;
  title.kind = platform::DialogControl::Kind::Label;
  title.name = "Label2(0)";
  title.text = "WISPLET";
  title.left = 645, title.top = 150, title.width = 2385, title.height = 285;
  title.font = {"ＭＳ Ｐ明朝", 9.75, true};
  platform::DialogControl ok;
  ok.kind = platform::DialogControl::Kind::Button;
  ok.name = "Command1";
  ok.text = "OK";
  ok.left = 3075, ok.top = 120, ok.width = 795, ok.height = 345;
  ok.isDefault = true;
  ok.closesDialog = true;
  platform::DialogControl line;
  line.kind = platform::DialogControl::Kind::Line;
  // At 4000 the line is wider than the client area's 3945, so it runs right up to the edge.
  line.left = 0, line.top = 885, line.width = 4000, line.height = 0;
  line.thicknessPixels = 2;
  line.colour = 0x808080;
  model.controls = {image, title, ok, line};
  return model;
}

TEST_F(ModalTest, TheVersionDialogIsPlacedWhereToldAndClosesWithEnterNotEsc) {
  const platform::WindowId w = Character(40, 40, 40);
  std::unique_ptr<platform::Dialog> dialog = platform.CreateDialog(VersionModel());
  // Without a window manager there is no frame: the outer size is the client area's.
  EXPECT_EQ(dialog->OuterWidth(), 3945.0f);
  EXPECT_EQ(dialog->OuterHeight(), 1140.0f);
  dialog->SetLeft((platform.ScreenWidth() - dialog->OuterWidth()) / 2);   // 5707.5: 380.5 px
  dialog->SetTop((platform.ScreenHeight() - dialog->OuterHeight()) / 2);  // 5190: 346 px
  const xcb_window_t native = static_cast<platform::x11::X11Dialog&>(*dialog).Window().Id();
  Probe::Geometry placed;
  bool openAfterEsc = false;
  later.Xdotool(500, {"key", "Escape"});
  later.Xdotool(700, {"mousemove", "60", "60", "click", "1"});
  later.Run(1100, [&] {
    // Looked at before Return is sent: true only if the dialog outlived both Escape at 500 and the
    // click at 700.
    openAfterEsc = platform.OpenDialogWindow() == native;
    placed = probe.RootGeometry(native);
    // Started without waiting, since this runs inside the modal loop, which has to go on to
    // receive the key.
    QProcess::startDetached("xdotool", {"key", "Return"});
  });
  later.Watchdog(6000, &watchdogFired);
  dialog->ShowModal();
  EXPECT_FALSE(watchdogFired);
  EXPECT_TRUE(openAfterEsc);
  EXPECT_EQ(placed.x, 380);
  EXPECT_EQ(placed.y, 346);
  EXPECT_EQ(placed.width, 263);
  EXPECT_EQ(placed.height, 76);
  // WM_CLASS holds two strings, each ended by a null: twice 7 letters and a null make 16 bytes.
  // The length is given because the first null would otherwise end the expected string.
  EXPECT_EQ(probe.Property(native, "WM_CLASS"), std::string("wisplet\0wisplet\0", 16));
  RunEventsFor(platform, 200ms);
  EXPECT_EQ(recorder.presses, 0);
  (void)w;
}

TEST_F(ModalTest, TheMenuOpensFromARightPressAndTakesTheKeyboard) {
  const std::vector<platform::MenuEntry> entries = {
      {platform::MenuEntry::Kind::Command, "一体", false, 11, {}},
      {platform::MenuEntry::Kind::Submenu,
       "動作",
       false,
       0,
       {{platform::MenuEntry::Kind::Command, "跳ねる", true, 21, {}},
        {platform::MenuEntry::Kind::Command, "歩く", false, 22, {}}}},
      {platform::MenuEntry::Kind::Separator, "", false, 0, {}},
      {platform::MenuEntry::Kind::Command, "終了", false, 31, {}},
  };
  const platform::WindowId w = Character(40, 40, 40);
  std::vector<std::optional<int>> chosen;
  recorder.onPress = [&](platform::WindowId, int button) {
    // PopupMenu blocks inside the press handler, so an entry is added only when the menu has
    // closed; the wait below for i + 1 entries relies on that.
    if (button == platform::kButtonRight) chosen.push_back(platform.PopupMenu(entries));
  };
  struct Case {
    QStringList keys;
    std::optional<int> command;
  };
  const std::vector<Case> cases = {
      {{"Down", "Return"}, 11},
      {{"Down", "Down", "Right", "Return"}, 21},
      {{"Up", "Return"}, 31},
      {{"Escape"}, std::nullopt},
  };
  later.Watchdog(15000, &watchdogFired);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Xdotool({"mousemove", "60", "60", "click", "3"}));
    QStringList keys = {"key", "--delay", "80"};
    keys << cases[i].keys;
    later.Xdotool(400, keys);
    ASSERT_TRUE(RunEventsUntil(platform, [&] { return chosen.size() == i + 1; }));
    EXPECT_EQ(chosen[i], cases[i].command);
  }
  (void)w;
}

TEST_F(ModalTest, ADragMovesTheWindowWithThePointerWhileTimersRun) {
  const platform::WindowId w = Character(100, 100, 50);
  const platform::WindowId other = Character(300, 300, 20);
  const platform::TimerId timer = platform.CreateTimer();
  int timersDuringDrag = 0;
  bool returned = false;
  recorder.onPress = [&](platform::WindowId window, int button) {
    // Only a left press on the dragged window may enter the loop.
    if (button != platform::kButtonLeft || window != w) return;
    const int before = recorder.timers;
    platform.RunMoveLoop(window);
    timersDuringDrag = recorder.timers - before;
    returned = true;
  };
  platform.SetTimer(timer, 20, true);
  ASSERT_TRUE(Xdotool({"mousemove", "110", "110", "mousedown", "1"}));
  later.Xdotool(300, {"mousemove", "150", "130"});
  later.Xdotool(600, {"mousemove", "200", "165"});
  later.Xdotool(900, {"mouseup", "1"});
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return returned; }));
  platform.Conn().Sync();
  const Probe::Geometry g = probe.RootGeometry(platform.NativeWindow(w));
  // The press at 110 grabbed the window 10 pixels in from its corner at 100, and that offset is
  // kept: the pointer's last place, 200, 165, leaves the corner at 190, 155.
  EXPECT_EQ(g.x, 190);
  EXPECT_EQ(g.y, 155);
  // The platform's own record, in twips, must agree with what the server shows.
  EXPECT_EQ(platform.Left(w), 190 * 15.0);
  EXPECT_EQ(platform.Top(w), 155 * 15.0);
  EXPECT_GE(timersDuringDrag, 10);
  EXPECT_EQ(probe.RootGeometry(platform.NativeWindow(other)).x, 300);

  // With the button already up there is nothing to drag: the loop returns at once.
  recorder.onPress = nullptr;
  platform.RunMoveLoop(w);
  EXPECT_EQ(platform.Left(w), 190 * 15.0);
}

// The list runs from bottom to top, so a higher index is nearer the viewer. A window not in the
// list gets the list's size, above all those listed.
std::size_t StackIndex(const std::vector<xcb_window_t>& stack, xcb_window_t w) {
  return static_cast<std::size_t>(std::find(stack.begin(), stack.end(), w) - stack.begin());
}

TEST_F(ModalTest, APressWithAnyButtonBringsACharacterInFrontOfTheOthers) {
  const platform::WindowId lower = Character(100, 100, 50);
  const platform::WindowId upper = Character(130, 130, 50);
  const xcb_window_t a = platform.NativeWindow(lower), b = platform.NativeWindow(upper);
  const auto aboveOf = [&](xcb_window_t top, xcb_window_t bottom) {
    // The restacks must be carried out before the probe, on another connection, reads the order.
    platform.Flush();
    platform.Conn().Sync();
    const std::vector<xcb_window_t> stack = probe.Stacking();
    return StackIndex(stack, top) > StackIndex(stack, bottom);
  };
  ASSERT_TRUE(aboveOf(b, a));
  // Each press lands where only one of them is, and brings that one on top.
  const struct {
    // Used for both x and y, as the windows lie on a diagonal: 105 is in the lower one alone (100
    // to 149), 175 in the upper one alone (130 to 179).
    const char* x;
    const char* button;
    xcb_window_t front, back;
  } presses[] = {{"105", "3", a, b}, {"175", "2", b, a}, {"105", "1", a, b}};
  for (const auto& p : presses) {
    SCOPED_TRACE(std::string("button ") + p.button);
    const int before = recorder.presses;
    ASSERT_TRUE(Xdotool({"mousemove", p.x, p.x, "click", p.button}));
    ASSERT_TRUE(RunEventsUntil(platform, [&] { return recorder.presses > before; }));
    EXPECT_TRUE(aboveOf(p.front, p.back));
  }
  // The order the restacks keep follows: another program's window raised over both puts the
  // last one pressed back on top.
  const xcb_window_t other = probe.CreateForeignWindow(90, 90, 120, 120);
  // Polled, because the platform can answer the new window only once its events have been handled.
  EXPECT_TRUE(RunEventsUntil(
      platform, [&] { return aboveOf(a, b) && aboveOf(b, other); }, 2000ms));
  xcb_destroy_window(probe.Raw(), other);
  xcb_flush(probe.Raw());
}


TEST_F(ModalTest, TheMenuOpenedOverACharacterStaysAboveIt) {
  const platform::WindowId w = Character(40, 40, 120);
  const std::vector<platform::MenuEntry> entries = {
      {platform::MenuEntry::Kind::Command, "一体", false, 11, {}},
      {platform::MenuEntry::Kind::Command, "終了", false, 31, {}}};
  // PopupMenu is given no place, so the pointer is first put over the character, which covers 40
  // to 159.
  ASSERT_TRUE(Xdotool({"mousemove", "60", "60"}));
  std::vector<bool> menuAbove;
  std::vector<std::uint32_t> menuType;
  std::string menuClass;
  const auto look = [&] {
    // A look that finds no menu adds nothing, so the comparison with two true values below fails
    // for a menu that was missing as well as for one that was covered.
    if (platform.OpenMenuWindows().empty()) return;
    // A popup menu of the program's, for window managers and compositors that look.
    menuType = probe.Cardinals(platform.OpenMenuWindows().front(), "_NET_WM_WINDOW_TYPE");
    menuClass = probe.Property(platform.OpenMenuWindows().front(), "WM_CLASS");
    const std::vector<xcb_window_t> stack = probe.Stacking();
    menuAbove.push_back(StackIndex(stack, platform.OpenMenuWindows().front()) >
                        StackIndex(stack, platform.NativeWindow(w)));
  };
  // The character animates meanwhile, and its visibility changes under the menu.
  const platform::TimerId timer = platform.CreateTimer();
  recorder.onPress = nullptr;
  platform.SetTimer(timer, 30, true);
  later.Run(300, look);
  later.Run(1300, look);
  // After the second look at 1300, so that both see the menu open.
  later.Xdotool(1400, {"key", "Escape"});
  later.Watchdog(6000, &watchdogFired);
  EXPECT_EQ(platform.PopupMenu(entries), std::nullopt);
  EXPECT_EQ(menuAbove, (std::vector<bool>{true, true}));
  EXPECT_EQ(menuType, (std::vector<std::uint32_t>{probe.Atom("_NET_WM_WINDOW_TYPE_POPUP_MENU")}));
  EXPECT_EQ(menuClass, std::string("wisplet\0wisplet\0", 16));
}

TEST_F(ModalTest, OnlyTheLeftButtonChoosesAMenuItem) {
  Character(40, 40, 40);
  const std::vector<platform::MenuEntry> entries = {
      {platform::MenuEntry::Kind::Command, "一体", false, 11, {}},
      {platform::MenuEntry::Kind::Command, "終了", false, 31, {}}};
  ASSERT_TRUE(Xdotool({"mousemove", "60", "60"}));
  struct Case {
    QStringList buttons;  // clicked in turn over the first item, then Escape
    std::optional<int> chosen;
  };
  // Both cases begin with a right click, so the second also shows that it does not spoil a left
  // click that follows.
  const std::vector<Case> cases = {{{"3", "2"}, std::nullopt}, {{"3", "1"}, 11}};
  later.Watchdog(15000, &watchdogFired);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons.join(",").toStdString());
    bool stayedOpen = true;
    later.Run(400, [&] {
      platform::drawing::Menu* menu = platform.OpenMenu();
      if (menu == nullptr) return;
      const platform::drawing::Pane pane = menu->Panes().front();
      const platform::ScreenRect row = platform::drawn::MenuOf(*menu).RowPlace(pane.id, 0);
      // The row's place is relative to its pane, so the pane's screen position is added; half the
      // row's size then aims at its middle.
      QStringList steps = {"mousemove", QString::number(pane.place.x + row.x + row.width / 2),
                           QString::number(pane.place.y + row.y + row.height / 2)};
      for (const QString& button : c.buttons) steps << "sleep" << "0.3" << "click" << button;
      // Waits for xdotool, so the menu handles the clicks only after this step returns. Two pauses
      // of 0.3 seconds after a start at 400 end near 1000, well before the look at 1600.
      QProcess::execute("xdotool", steps);
    });
    // Still open after the right and middle clicks: only then may Escape close it.
    later.Run(1600, [&] {
      stayedOpen = platform.OpenMenu() != nullptr;
      QProcess::startDetached("xdotool", {"key", "Escape"});
    });
    EXPECT_EQ(platform.PopupMenu(entries), c.chosen);
    // When an item is chosen the menu closes before the step at 1600, so stayedOpen still has its
    // initial value and says nothing.
    if (!c.chosen) {
      EXPECT_TRUE(stayedOpen);
    }
    RunEventsFor(platform, 300ms);
  }
}

}  // namespace
}  // namespace wisplet::x11test

// The modal parts on real windows: the popup menu driven by the keyboard and chosen from with
// the left button, message boxes centred on the primary monitor and the version dialog, each
// disabling the program's other windows while it is open.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/win32/popup_menu.h"
#include "platform/win32/version_dialog.h"
#include "tests/win32/win32_test_support.h"

namespace wisplet::win32 {
namespace {

using platform::MenuEntry;

// Leaves kind at its default, which the tests expect BuildPopupMenu to treat as a plain command.
MenuEntry Command(const std::string& caption, int command, bool checked = false) {
  MenuEntry e;
  e.caption = caption;
  e.command = command;
  e.checked = checked;
  return e;
}
MenuEntry Separator() {
  MenuEntry e;
  e.kind = MenuEntry::Kind::Separator;
  return e;
}
// The submenu entry carries no command of its own, so it adds nothing to the list of command
// numbers that BuildPopupMenu fills; its children do.
MenuEntry Submenu(const std::string& caption, std::vector<MenuEntry> children) {
  MenuEntry e;
  e.kind = MenuEntry::Kind::Submenu;
  e.caption = caption;
  e.children = std::move(children);
  return e;
}

// The menu of the tests: a submenu with checked items, a separator, commands; 0 is a command
// number like any other.
std::vector<MenuEntry> TestMenu() {
  // The tests address these entries by position: 0 is the submenu, 1 the separator, 2 the command
  // 20 and 3 the checked Exit. Adding or moving an entry changes the key sequences, item indexes
  // and counts they expect.
  return {Submenu("\xe6\x95\xb0(&N)", {Command("1", 10, true), Command("3", 11), Command("5", 0)}),
          Separator(), Command("\xe3\x83\x90\xe3\x83\xbc\xe3\x82\xb8\xe3\x83\xa7\xe3\x83\xb3", 20),
          Command("Exit", 21, true)};
}

// Whether the box shows an icon: a visible static control holding one (its number differs
// between Windows and Wine).
bool HasVisibleIcon(HWND box) {
  // The callback captures nothing, as a Windows callback must, so the result travels through the
  // LPARAM as a pointer to this local. EnumChildWindows returns only after the last child, so the
  // pointer stays valid throughout.
  bool found = false;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM lParam) -> BOOL {
        const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        // The low style bits mean something different in each window class, so the style alone
        // does not prove an icon; the control must also hand one back when asked.
        if ((style & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
            SendMessageW(child, STM_GETICON, 0, 0) != 0) {
          *reinterpret_cast<bool*>(lParam) = true;
        }
        // TRUE goes on to the next child; FALSE would end the enumeration.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// A menu, message box or modal dialog blocks the test body inside its own message loop until it
// closes. Whatever a test does meanwhile has to be queued beforehand or run from an event handler
// of the sink, which that loop still reaches through timer messages.
class Win32Modal : public ::testing::Test {
 protected:
  void SetUp() override { platform.SetEventSink(&sink); }
  // Runs step on every tick of a 20 ms timer until it returns true (or 250 ticks pass).
  void EveryTick(std::function<bool()> step) {
    const platform::TimerId timer = platform.CreateTimer();
    // Replaces the previous timer handler, so one step function is active at a time. The step is
    // kept by copy, but what it captured by reference must outlive the modal call it runs in.
    sink.onTimer = [this, timer, step](platform::TimerId id) {
      // The count is not reset between calls, so the limit covers a whole test: 250 ticks of 20 ms
      // are about 5 seconds for its cases together.
      ++ticks;
      if (id == timer && (step() || ticks > 250)) platform.SetTimer(timer, 20, false);
    };
    platform.SetTimer(timer, 20, true);
  }
  Win32Platform platform{GetModuleHandleW(nullptr)};
  testing::Sink sink;
  int ticks = 0;
};

TEST_F(Win32Modal, MenuHasTheProgramsCaptionsChecksAndSubmenus) {
  std::vector<int> commandOf;
  // commandOf is filled while the menu is built: the native items get numbers of their own, and
  // this list leads from them back to the program's commands.
  HMENU menu = BuildPopupMenu(TestMenu(), commandOf);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  HMENU counts = GetSubMenu(menu, 0);
  ASSERT_NE(counts, nullptr);
  EXPECT_EQ(GetMenuItemCount(counts), 3);
  wchar_t text[64];
  GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), L"\x6570(&N)");
  GetMenuStringW(menu, 2, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), L"\x30D0\x30FC\x30B8\x30E7\x30F3");
  EXPECT_TRUE(GetMenuState(counts, 0, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(counts, 1, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_TRUE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_CHECKED);
  // Native numbers map back to the program's, in the order the commands appear.
  EXPECT_EQ(commandOf, (std::vector<int>{10, 11, 0, 20, 21}));
  // Destroying a menu also destroys its submenus, so counts needs no call of its own.
  DestroyMenu(menu);
}

TEST_F(Win32Modal, MenuIsDrivenByTheKeyboard) {
  struct Case {
    const char* what;
    std::vector<WPARAM> keys;
    // An empty value means nothing was chosen. It has to differ from 0, which is the command of
    // the item \"5\".
    std::optional<int> chosen;
  };
  // The second case, traced: Down selects the submenu, Right opens it with \"1\" selected, two
  // more Downs reach \"5\", and Return gives its command 0. In the third, the second Down goes
  // from position 0 past the separator to position 2, command 20.
  const Case cases[] = {
      {"Down selects the first item, Right opens it, Return chooses",
       {VK_DOWN, VK_RIGHT, VK_RETURN}, 10},
      {"within the submenu", {VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}, 0},
      {"the separator is skipped", {VK_DOWN, VK_DOWN, VK_RETURN}, 20},
      {"Esc chooses nothing", {VK_DOWN, VK_ESCAPE}, std::nullopt},
  };
  // As the program pops it up: from a right press on the badge.
  const platform::WindowId handle = platform.CreateWindow(platform::WindowKind::ControlHandle);
  platform.MoveWindow(handle, 0, 0, 240, 240);
  platform.ShowWindow(handle);
  HWND hwnd = platform.NativeWindow(handle);
  for (const Case& c : cases) {
    // Starts at a value that no case expects, so a handler that never ran fails the Esc case too,
    // instead of passing as nothing chosen.
    std::optional<int> chosen = -1;
    sink.onMouseDown = [&](platform::WindowId, int, int, float, float) {
      // The keys wait in the queue; the menu's own loop reads them once it is open.
      for (WPARAM key : c.keys) testing::PressKey(hwnd, key);
      chosen = platform.PopupMenu(TestMenu());
    };
    // Sending to a window of the same thread calls its procedure directly, so this returns after
    // the handler has run and the menu has closed. The result can be checked on the next line.
    SendMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 3));
    EXPECT_EQ(chosen, c.chosen) << c.what;
    // Lets messages left over from this menu be handled before the next case queues its keys.
    testing::PumpFor(platform, 20);
  }
}

TEST_F(Win32Modal, MenuItemsAreChosenWithTheLeftButtonOnly) {
  struct Case {
    const char* what;
    DWORD down, up;
    std::optional<int> chosen;
  };
  const Case cases[] = {
      {"a right click on an item runs nothing", MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, std::nullopt},
      {"a middle click on an item runs nothing", MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, std::nullopt},
      {"a left click on the item chooses it", MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 20},
  };
  const platform::WindowId handle = platform.CreateWindow(platform::WindowKind::ControlHandle);
  platform.MoveWindow(handle, 0, 0, 240, 240);
  platform.ShowWindow(handle);
  HWND hwnd = platform.NativeWindow(handle);
  for (const Case& c : cases) {
    // Flags of 0 move the pointer without pressing a button.
    testing::SendPointer(40, 40, 0);  // the menu opens here
    testing::PumpFor(platform, 50);
    // Counts the ticks on which the menu was found open and its item measured, so the schedule
    // below starts with the menu and not with the timer.
    int step = 0;
    bool openAfterClick = false;
    EveryTick([&] {
      HWND menu = FindWindowW(L"#32768", nullptr);
      // No visible menu means one of two things: it has not opened yet (step is 0, go on waiting)
      // or it has been open and is gone (step is above 0, stop the timer).
      if (menu == nullptr || !IsWindowVisible(menu)) return step > 0;
      RECT item{};
      // The third item, "バージョン", command 20.
      if (!GetMenuItemRect(nullptr, reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0)),
                           2, &item)) {
        return false;
      }
      const int x = (item.left + item.right) / 2, y = (item.top + item.bottom) / 2;
      // Move, press and release fall on separate ticks, so that the menu's loop can handle them
      // one after another. Step 12 comes 8 ticks, about 160 ms, after the release, which gives a
      // click that does choose the time to close the menu first.
      switch (step++) {
        case 0: testing::SendPointer(x, y, 0); break;
        case 3: testing::SendPointer(x, y, c.down); break;
        case 4: testing::SendPointer(x, y, c.up); break;
        case 12:
          // Still open: the click neither chose nor closed it. Esc closes it.
          openAfterClick = true;
          testing::PressKey(hwnd, VK_ESCAPE);
          break;
        default: break;
      }
      // The timer is not stopped here but by the check at the top, once the menu has disappeared.
      return false;
    });
    std::optional<int> chosen = -1;
    sink.onMouseDown = [&](platform::WindowId, int, int, float, float) {
      chosen = platform.PopupMenu(TestMenu());
    };
    SendMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 3));
    EXPECT_EQ(chosen, c.chosen) << c.what;
    // The two results must agree: a left click closes the menu before step 12, so the flag stays
    // false, while the other buttons leave it open until Esc.
    EXPECT_EQ(openAfterClick, !c.chosen.has_value()) << c.what;
    testing::PumpFor(platform, 50);
  }
}

// Counts the menu loops a window is told of, behind the backend's own window procedure.
WNDPROC gOriginalProc = nullptr;
// A window procedure has no parameter for a test's own data, so the count and the original
// procedure are globals; the test sets both before it uses them.
int gMenuLoops = 0;
LRESULT CALLBACK CountMenuLoops(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Windows sends this message to the window that owns the menu, so a count here shows that the
  // menu belongs to this window and not to another one of the program.
  if (message == WM_ENTERMENULOOP) ++gMenuLoops;
  return CallWindowProcW(gOriginalProc, hwnd, message, wParam, lParam);
}

TEST_F(Win32Modal, AMenuPoppedUpFromAPressBelongsToThePressedWindow) {
  const platform::WindowId handle = platform.CreateWindow(platform::WindowKind::ControlHandle);
  platform.MoveWindow(handle, 0, 0, 240, 240);
  platform.ShowWindow(handle);
  HWND hwnd = platform.NativeWindow(handle);
  gMenuLoops = 0;
  gOriginalProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountMenuLoops)));
  std::optional<int> chosen;
  sink.onMouseDown = [&](platform::WindowId, int button, int, float, float) {
    if (button != platform::kButtonRight) return;
    // Down twice passes the submenu and the separator, and Return chooses command 20.
    for (WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN}) testing::PressKey(hwnd, key);
    chosen = platform.PopupMenu(TestMenu());
  };
  SendMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 3));
  EXPECT_EQ(chosen, 20);
  EXPECT_EQ(gMenuLoops, 1);
  // Puts the backend's procedure back before the fixture takes the platform down, so that the
  // window ends its life without the counter.
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gOriginalProc));
}

TEST_F(Win32Modal, MessageBoxShowsTextTitleAndIconWithTheOtherWindowsDisabled) {
  const platform::WindowId character = platform.CreateWindow(platform::WindowKind::Character);
  HWND hwnd = platform.NativeWindow(character);
  // Runs with and without an icon, so that HasVisibleIcon is shown to give both answers.
  for (auto icon : {platform::MessageIcon::Error, platform::MessageIcon::None}) {
    bool seen = false, disabledMeanwhile = false, hasIcon = false;
    std::wstring title, text;
    RECT box{};
    // ShowMessage blocks, so the box is examined from the timer. Everything is read before Enter
    // is pressed, because afterwards the box is gone and the other windows are enabled again.
    EveryTick([&] {
      // #32770 is the window class Windows uses for dialogs, message boxes among them. An empty
      // list means the box is not up yet.
      const auto boxes = testing::ThreadWindowsOfClass(L"#32770");
      if (boxes.empty()) return false;
      seen = true;
      disabledMeanwhile = !IsWindowEnabled(hwnd);
      title = testing::WindowText(boxes[0]);
      text = testing::WindowText(GetDlgItem(boxes[0], 0xFFFF));  // the message box's text
      hasIcon = HasVisibleIcon(boxes[0]);
      GetWindowRect(boxes[0], &box);
      // Enter presses OK, the only button.
      testing::PressKey(GetDlgItem(boxes[0], IDOK), VK_RETURN);
      return true;
    });
    platform.ShowMessage("WISPLET",
                         "\xe5\xaf\xbe\xe8\xb1\xa1\xe3\x81\xa8\xe3\x81\xaa\xe3\x82\x8b", icon);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(hwnd)) << "enabled again afterwards";
    EXPECT_EQ(title, L"WISPLET");
    EXPECT_EQ(text, L"\x5BFE\x8C61\x3068\x306A\x308B");
    EXPECT_EQ(hasIcon, icon == platform::MessageIcon::Error);
    // Centred on the primary monitor, whose corner is the desktop's origin.
    EXPECT_NEAR(box.left + box.right, GetSystemMetrics(SM_CXSCREEN), 1);
    EXPECT_NEAR(box.top + box.bottom, GetSystemMetrics(SM_CYSCREEN), 1);
  }
}

// Positions and sizes are in twips, which the dialog turns into pixels. At 15 twips per pixel the
// client area of 3945 by 1140 becomes 263 by 76. The line's thickness alone is given in pixels.
platform::DialogModel VersionModel() {
  platform::DialogModel model;
  model.caption = "\xef\xbe\x8a\xef\xbe\x9e\xef\xbd\xb0\xef\xbd\xbc\xef\xbe\x9e\xef\xbd\xae\xef\xbe\x9d\xe6\x83\x85\xe5\xa0\xb1";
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
  title.font = {"Times New Roman", 9.75, true};
  platform::DialogControl ok;
  ok.kind = platform::DialogControl::Kind::Button;
  ok.name = "Command1";
  ok.text = "OK";
  ok.left = 3075, ok.top = 120, ok.width = 795, ok.height = 345;
  ok.font = {"Tahoma", 9, false};
  ok.isDefault = true;
  ok.closesDialog = true;
  platform::DialogControl line;
  line.kind = platform::DialogControl::Kind::Line;
  line.left = 0, line.top = 885, line.width = 4000, line.height = 0;
  line.thicknessPixels = 2;
  // The order matters: the native control numbers follow it, and the dialog test finds the label
  // as 1001 and the button as 1002.
  model.controls = {image, title, ok, line};
  return model;
}

TEST_F(Win32Modal, DialogHasAFixedFrameTheModelsClientSizeIconFontsAndDefaultButton) {
  auto dialog = platform.CreateDialog(VersionModel());
  // The platform's dialog interface is not tied to Windows; the cast reaches the native window
  // handle and gives null if the dialog is of another type.
  auto* native = dynamic_cast<VersionDialog*>(dialog.get());
  ASSERT_NE(native, nullptr);
  HWND hwnd = native->Native();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(hwnd)) << "created hidden, so that it can be placed first";
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) << "above the characters";
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), platform.OwnerWindow()) << "owned: no taskbar entry";
  EXPECT_EQ(testing::WindowText(hwnd), L"\xFF8A\xFF9E\xFF70\xFF7C\xFF9E\xFF6E\xFF9D\x60C5\x5831");
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);

  RECT client;
  GetClientRect(hwnd, &client);
  const float tppX = platform.TwipsPerPixelX(), tppY = platform.TwipsPerPixelY();
  EXPECT_EQ(client.right, std::lround(3945 / tppX));
  EXPECT_EQ(client.bottom, std::lround(1140 / tppY));
  RECT outer;
  GetWindowRect(hwnd, &outer);
  // The outer size is given in twips and includes the frame, so the window's pixels are multiplied
  // back.
  EXPECT_FLOAT_EQ(dialog->OuterWidth(), (outer.right - outer.left) * tppX);
  EXPECT_FLOAT_EQ(dialog->OuterHeight(), (outer.bottom - outer.top) * tppY);
  EXPECT_GT(dialog->OuterHeight(), client.bottom * tppY) << "the title bar counts";

  dialog->SetLeft(150.0f);
  dialog->SetTop(307.5f);  // 20.5 pixels: ties to even
  GetWindowRect(hwnd, &outer);
  EXPECT_EQ(outer.left, std::lround(150 / tppX));
  // nearbyint rounds a tie to the even number, lround away from zero. At 15 twips per pixel 307.5
  // is 20.5 pixels, so 20 is expected where lround would give 21.
  EXPECT_EQ(outer.top, static_cast<LONG>(std::nearbyint(307.5f / tppY)));

  // Controls: the first one in the model is the image, then the label and the button.
  HWND label = GetDlgItem(hwnd, 1001);
  HWND button = GetDlgItem(hwnd, 1002);
  ASSERT_NE(label, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(testing::WindowText(label), L"WISPLET");
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_EQ(std::wstring(font.lfFaceName), L"Times New Roman");
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  HDC screen = GetDC(nullptr);
  // A negative height asks for the size of the characters without the extra leading. At 96 dpi,
  // 9.75 points are 9.75 * 96 / 72 = 13 pixels, so -13.
  EXPECT_EQ(font.lfHeight, -std::lround(9.75 * GetDeviceCaps(screen, LOGPIXELSY) / 72.0));
  ReleaseDC(nullptr, screen);
  // The low four style bits hold the button's type; the rest are flags that do not matter here.
  EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
  RECT place;
  GetWindowRect(button, &place);
  // Converts the rectangle from screen to client coordinates, treating it as two points, since the
  // model places controls relative to the client area.
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&place), 2);
  EXPECT_EQ(place.left, std::lround(3075 / tppX));
  EXPECT_EQ(place.top, std::lround(120 / tppY));
  EXPECT_EQ(place.right - place.left, std::lround(795 / tppX));
}

TEST_F(Win32Modal, DialogClosesWithEnterAndTheCloseButtonButNotWithEsc) {
  const platform::WindowId character = platform.CreateWindow(platform::WindowKind::Character);
  HWND other = platform.NativeWindow(character);
  struct Case {
    const char* what;
    bool useCloseButton;
  };
  for (const Case& c : {Case{"Enter", false}, Case{"close button", true}}) {
    auto dialog = platform.CreateDialog(VersionModel());
    HWND hwnd = dynamic_cast<VersionDialog*>(dialog.get())->Native();
    int step = 0;
    bool openAfterEsc = false, otherDisabled = false;
    int ticksInside = 0;
    EveryTick([&] {
      ++ticksInside;
      // The dialog is created hidden, so ticks before ShowModal shows it do not advance the steps.
      if (!IsWindowVisible(hwnd)) return false;
      HWND focus = GetFocus();
      switch (step++) {
        // Esc goes to the window with the focus, as a real key press would. The result is looked
        // at three ticks later, which leaves the dialog about 60 ms to react.
        case 0:
          otherDisabled = !IsWindowEnabled(other);
          testing::PressKey(focus != nullptr ? focus : hwnd, VK_ESCAPE);
          return false;
        case 3:
          openAfterEsc = IsWindowVisible(hwnd) != FALSE;
          if (c.useCloseButton) {
            // This is the command a click on the title bar's close button produces. It is posted,
            // so the timer handler returns before the dialog starts to close.
            PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
          } else {
            testing::PressKey(focus != nullptr ? focus : hwnd, VK_RETURN);
          }
          return true;
        default:
          return false;
      }
    });
    dialog->ShowModal();
    EXPECT_TRUE(openAfterEsc) << c.what;
    EXPECT_TRUE(otherDisabled) << c.what;
    // Steps 0 to 3 take four ticks, so a lower count means the timer stood still inside the modal
    // loop.
    EXPECT_GE(ticksInside, 4) << c.what << ": timers go on while it is open";
    // Also holds if the window no longer exists, so it does not matter whether closing hides or
    // destroys it.
    EXPECT_FALSE(IsWindowVisible(hwnd)) << c.what;
    EXPECT_TRUE(IsWindowEnabled(other)) << c.what;
  }
}

}  // namespace
}  // namespace wisplet::win32

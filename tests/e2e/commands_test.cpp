// The menu's commands chosen with the keyboard, as a person does after a right-click on the
// badge, and what they do on the screen and in the settings files.
#include <algorithm>
#include <iostream>
#include <set>
#include <thread>

#include "e2e_characters.h"
#include "e2e_fixture.h"

namespace wisplet::e2e {
namespace {

class CommandTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    Folder().AddCharacter("Alpha", AlphaFrames());
    Folder().AddCharacter("Beta", BetaFrames());
  }
  std::string CharSettings(const std::string& folder) {
    return Folder().ReadFile(folder + "/WISPLET.ini").value_or("");
  }
};

std::vector<double> Intervals(const std::vector<std::pair<double, Mask>>& changes) {
  std::vector<double> gaps;
  // The first entry is the shape already shown when watching began, not a change.
  for (std::size_t i = 2; i < changes.size(); ++i)
    gaps.push_back(changes[i].first - changes[i - 1].first);
  return gaps;
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

TEST_F(CommandTest, SpeedChangesTheFrameRate) {
  StartProgram();
  const std::vector<TopWindow> characters = WaitForCharacters(1, 32, 32);
  ASSERT_EQ(characters.size(), 1u);

  Choose(menu::Speed(0), 32, 32);  // 遅い: 500 ms a frame
  if (HasFatalFailure()) return;
  EXPECT_EQ(SettingValue(CharSettings("Alpha"), "Anim", "Mode"), Cp932("遅い"));
  const std::vector<double> slow =
      Intervals(ShapeChanges(characters[0].id, 32, 32, milliseconds(2400)));

  Choose(menu::Speed(2), 32, 32);  // 速い: 80 ms a frame
  if (HasFatalFailure()) return;
  EXPECT_EQ(SettingValue(CharSettings("Alpha"), "Anim", "Mode"), Cp932("速い"));
  const std::vector<double> fast =
      Intervals(ShapeChanges(characters[0].id, 32, 32, milliseconds(1200)));

  ASSERT_GE(slow.size(), 2u);
  ASSERT_GE(fast.size(), 5u);
  // A timer never fires early; a busy machine only makes the steps later.
  for (double gap : slow) EXPECT_GE(gap, 480) << "a slow frame came after only " << gap << " ms";
  for (double gap : fast) EXPECT_GE(gap, 70) << "a fast frame came after only " << gap << " ms";
  EXPECT_GT(Mean(slow), 3 * Mean(fast)) << "slow " << Mean(slow) << " ms, fast " << Mean(fast)
                                        << " ms a frame";

  Choose(menu::Speed(1), 32, 32);  // 普通: 250 ms a frame
  if (HasFatalFailure()) return;
  EXPECT_EQ(SettingValue(CharSettings("Alpha"), "Anim", "Mode"), Cp932("普通"));
  const std::vector<double> normal =
      Intervals(ShapeChanges(characters[0].id, 32, 32, milliseconds(1300)));
  ASSERT_GE(normal.size(), 2u);
  for (double gap : normal) EXPECT_GE(gap, 230) << "a frame came after only " << gap << " ms";
  std::cout << "mean frame intervals: " << Mean(slow) << " ms slow, " << Mean(normal)
            << " ms normal, " << Mean(fast) << " ms fast\n";
  EXPECT_GT(Mean(slow), 1.5 * Mean(normal));
  EXPECT_GT(Mean(normal), 1.5 * Mean(fast));

  // The speed changes the live character: it was not recreated.
  const std::vector<TopWindow> now = Characters(32, 32);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].id, characters[0].id);
}

TEST_F(CommandTest, CountRecreatesTheCharactersWhereTheSpawnPositionSays) {
  StartProgram();
  const std::vector<TopWindow> first = WaitForCharacters(1, 32, 32);
  ASSERT_EQ(first.size(), 1u);

  Choose(menu::Count(2), 32, 32);  // 5
  if (HasFatalFailure()) return;
  const std::vector<TopWindow> centred =
      WaitForCharacters(5, 32, 32, Launch().Patience(milliseconds(3000)), first);
  ASSERT_EQ(centred.size(), 5u);
  for (const TopWindow& w : centred) {
    EXPECT_EQ(w.x, 512);
    EXPECT_EQ(w.y, 384);
  }
  EXPECT_EQ(SettingValue(CharSettings("Alpha"), "Char", "Count"), "5");

  // The spawn position is only stored: the characters stay as they are until the next spawn.
  Choose(menu::Location(1), 32, 32);  // 乱数
  if (HasFatalFailure()) return;
  EXPECT_EQ(SettingValue(CharSettings("Alpha"), "Location", "Mode"), Cp932("乱数"));
  std::this_thread::sleep_for(milliseconds(300));
  std::set<xcb_window_t> before;
  for (const TopWindow& w : centred) before.insert(w.id);
  const std::vector<TopWindow> unchanged = Characters(32, 32);
  ASSERT_EQ(unchanged.size(), 5u);
  for (const TopWindow& w : unchanged) {
    EXPECT_EQ(before.count(w.id), 1u) << "a character was recreated";
    EXPECT_EQ(w.x, 512);
    EXPECT_EQ(w.y, 384);
  }

  // The same count again still recreates them, now at random places in the middle half; the
  // wait holds only once the five old ones are gone.
  Choose(menu::Count(2), 32, 32);
  if (HasFatalFailure()) return;
  const std::vector<TopWindow> scattered =
      WaitForCharacters(5, 32, 32, Launch().Patience(milliseconds(3000)), centred);
  ASSERT_EQ(scattered.size(), 5u);
  std::set<std::pair<int, int>> places;
  for (const TopWindow& w : scattered) {
    // Left from 3840 to 11519 twips, top from 2880 to 8639, rounded to pixels.
    EXPECT_GE(w.x, 256);
    EXPECT_LE(w.x, 768);
    EXPECT_GE(w.y, 192);
    EXPECT_LE(w.y, 576);
    places.insert({w.x, w.y});
  }
  EXPECT_GT(places.size(), 1u) << "five random places all alike";

  // Back to the centre, which the next spawn uses.
  Choose(menu::Location(0), 32, 32);  // 中央
  if (HasFatalFailure()) return;
  EXPECT_EQ(SettingValue(CharSettings("Alpha"), "Location", "Mode"), Cp932("中心"));
  Choose(menu::Count(1), 32, 32);  // 3
  if (HasFatalFailure()) return;
  const std::vector<TopWindow> three =
      WaitForCharacters(3, 32, 32, Launch().Patience(milliseconds(3000)), scattered);
  ASSERT_EQ(three.size(), 3u);
  for (const TopWindow& w : three) {
    EXPECT_EQ(w.x, 512);
    EXPECT_EQ(w.y, 384);
  }
  EXPECT_EQ(SettingValue(CharSettings("Alpha"), "Char", "Count"), "3");
}

TEST_F(CommandTest, FavouriteSwitchesToAnotherFolderWithItsOwnSettings) {
  Folder().WriteSettings("Beta/WISPLET.ini", {{"Char", "Count", "3"}});
  StartProgram();
  ASSERT_EQ(WaitForCharacters(1, 32, 32).size(), 1u);

  Choose(menu::Favourite(1), 32, 32);  // Beta
  if (HasFatalFailure()) return;
  const std::vector<TopWindow> beta =
      WaitForCharacters(3, 24, 40, Launch().Patience(milliseconds(3000)));
  ASSERT_EQ(beta.size(), 3u);
  EXPECT_TRUE(Characters(32, 32).empty()) << "Alpha's characters stayed";
  const Mask frame0 = BetaFrames()[0].picture.Shape();
  for (const TopWindow& w : beta) {
    EXPECT_EQ(w.x, 512);
    EXPECT_EQ(w.y, 384);
    // A new character shows frame 0 for its first two steps.
    const Mask shape = X().ShapeMask(w.id, 24, 40);
    EXPECT_EQ(shape, frame0);
  }
  EXPECT_EQ(SettingValue(Folder().ReadFile("WISPLET.ini").value_or(""), "Setting", "Folder"),
            "Beta");
  const std::string betaSettings = CharSettings("Beta");
  EXPECT_EQ(SettingValue(betaSettings, "Char", "Count"), "3");
  EXPECT_EQ(SettingValue(betaSettings, "Anim", "Mode"), Cp932("普通"));

  Choose(menu::Favourite(0), 24, 40);  // back to Alpha
  if (HasFatalFailure()) return;
  EXPECT_EQ(WaitForCharacters(1, 32, 32, Launch().Patience(milliseconds(3000))).size(), 1u);
  EXPECT_TRUE(Characters(24, 40).empty());
  EXPECT_EQ(SettingValue(Folder().ReadFile("WISPLET.ini").value_or(""), "Setting", "Folder"),
            "Alpha");
}

// On a bare X server and on a desktop whose window manager frames the dialog; at 96 DPI and
// at high DPIs, where the dialog is drawn at the desktop's DPI and the characters at scale 2.
struct DialogDesktop {
  const char* name;
  bool windowManager;
  int dpi;  // set with xrdb; 0 for none (96)
};

void PrintTo(const DialogDesktop& d, std::ostream* os) { *os << d.name; }

class VersionDialogTest : public CommandTest, public ::testing::WithParamInterface<DialogDesktop> {};

TEST_P(VersionDialogTest, IsCentredHoldsOffTheBadgeAndClosesWithEnter) {
  const bool windowManager = GetParam().windowManager;
  const int dpi = GetParam().dpi;
  const int s = dpi >= 144 ? 2 : 1;
  if (dpi != 0) {
    if (Launch().UnderWine()) GTEST_SKIP() << "under Wine the DPI is the prefix's, not the X resources'";
    SetDesktopDpi(dpi);
    SetBadgeSide(16 * s);
  }
  if (windowManager) {
    ASSERT_TRUE(StartWindowManager()) << "IceWM did not start";
  }
  const int side = 32 * s;
  StartProgram();
  const std::vector<TopWindow> characters = WaitForCharacters(1, side, side);
  ASSERT_EQ(characters.size(), 1u);

  Choose(menu::kVersion, side, side);
  if (HasFatalFailure()) return;
  std::vector<TopWindow> dialogs;
  ASSERT_TRUE(WaitUntil([&] { return (dialogs = OtherWindows(side, side)).size() == 1; },
                        Launch().Patience(milliseconds(5000))))
      << "no dialog appeared";
  // Let a window manager finish placing its frame.
  if (windowManager) std::this_thread::sleep_for(milliseconds(300));
  dialogs = OtherWindows(side, side);
  ASSERT_EQ(dialogs.size(), 1u);
  const Place frame = dialogs[0].frame;
  // Centred with its frame, title bar included: a window manager's frame is the window that
  // holds the dialog, and with none the dialog's window is its whole frame. Under Wine with no
  // window manager the X window is the client area only, Wine's own title bar and borders
  // being none of the server's: centring the frame puts it half a title bar below the middle.
  EXPECT_NEAR(frame.x, (kScreenWidth - frame.width) / 2.0, 1.0) << "width " << frame.width;
  const double below = frame.y - (kScreenHeight - frame.height) / 2.0;
  if (Launch().UnderWine() && !windowManager) {
    EXPECT_GE(below, -1.0) << "height " << frame.height;
    EXPECT_LE(below, 16.0) << "height " << frame.height;
  } else {
    EXPECT_NEAR(below, 0.0, 1.0) << "height " << frame.height;
  }
  if (windowManager) {
    EXPECT_GT(frame.height, dialogs[0].height) << "the dialog has no frame";
  }

  // The character goes on animating behind the modal dialog.
  EXPECT_GE(ShapeChanges(characters[0].id, side, side, milliseconds(700)).size(), 2u);

  // The badge takes no input while the dialog is open: a right-click opens no menu.
  Xdotool({"mousemove", "5", "5", "click", "3"});
  std::this_thread::sleep_for(milliseconds(800));
  EXPECT_EQ(OtherWindows(side, side).size(), 1u) << "a menu opened behind the modal dialog";

  Xdotool({"key", "Return"});
  EXPECT_TRUE(WaitUntil([&] { return OtherWindows(side, side).empty(); },
                        Launch().Patience(milliseconds(3000))))
      << "Enter did not close the dialog";
  EXPECT_TRUE(ProgramRunning());

  // Once it is closed the badge answers again.
  ASSERT_TRUE(OpenMenu(side, side)) << "the badge stayed dead after the dialog";
  Xdotool({"key", "Escape"});
  EXPECT_TRUE(WaitUntil([&] { return OtherWindows(side, side).empty(); },
                        Launch().Patience(milliseconds(3000))));
}

INSTANTIATE_TEST_SUITE_P(Desktops, VersionDialogTest,
                         ::testing::Values(DialogDesktop{"bare_x", false, 0},
                                           DialogDesktop{"icewm", true, 0},
                                           DialogDesktop{"icewm_dpi144", true, 144},
                                           DialogDesktop{"bare_x_dpi192", false, 192}),
                         [](const ::testing::TestParamInfo<DialogDesktop>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(CommandTest, ExitEndsTheProgramAndWritesNothing) {
  Folder().WriteSettings("Beta/WISPLET.ini", {{"Char", "Count", "3"}});
  StartProgram();
  ASSERT_EQ(WaitForCharacters(1, 32, 32).size(), 1u);
  // Start-up has written what it writes once the characters are out.
  const std::map<std::string, FileState> before = Folder().Files();

  Choose(menu::kExit, 32, 32);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(WaitProgramExit(Launch().Patience(milliseconds(5000))).has_value())
      << "the program went on running";
  EXPECT_TRUE(X().ProgramWindows().empty() ||
              std::none_of(X().ProgramWindows().begin(), X().ProgramWindows().end(),
                           [](const TopWindow& w) { return w.mapped; }));
  const std::map<std::string, FileState> after = Folder().Files();
  EXPECT_EQ(after.size(), before.size()) << "files were added or removed";
  for (const auto& [name, state] : before) {
    const auto it = after.find(name);
    ASSERT_NE(it, after.end()) << name << " is gone";
    EXPECT_EQ(it->second.bytes, state.bytes) << name << " was changed";
    EXPECT_EQ(it->second.modifiedNs, state.modifiedNs) << name << " was written";
  }
}

}  // namespace
}  // namespace wisplet::e2e

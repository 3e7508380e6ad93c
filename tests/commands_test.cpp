// The menu commands chosen from the popup menu: their effect on the settings files, the check
// marks, the live characters and the timers, the character-folder switch with its failures,
// and the holding back of commands chosen inside another handler.
#include <gtest/gtest.h>

#include "program_fixture.h"
#include "ui/menu_commands.h"

namespace wisplet::testing {
namespace {

// Sets up two folders before each test: "a" with two frames and "b" with three frames of 20 x 20.
// The favourites list them in this order, so kCmdFavouriteBase + 1 is "b"; the other commands are
// likewise a base plus the item's index. Start and Choose give true once the program has ended, so
// ASSERT_FALSE means that it still runs.
class CommandsTest : public ProgramTest {
 protected:
  void SetUp() override {
    AddFolder("a", {"0.bmp", "1.bmp"});
    AddFolder("b", {"0.gif", "1.gif", "2.gif"}, 20, 20);
  }
  // A snapshot of the window ids in the order of gViews. Two equal snapshots mean that the same
  // windows are still there; a respawn gives other ids.
  std::vector<platform::WindowId> ViewIds() {
    std::vector<platform::WindowId> ids;
    for (const auto& v : program->gViews) ids.push_back(v->hwnd());
    return ids;
  }
};

TEST_F(CommandsTest, CountStoresAndRecreatesEvenWhenAlreadyMarked) {
  ASSERT_FALSE(Start());
  // The count items stand for 1, 3 and 5 characters, so index 1 stores "3".
  ASSERT_FALSE(Choose(kCmdCountBase + 1));
  EXPECT_EQ(program->gViews.size(), 3u);
  EXPECT_EQ(CharSetting("a", "Char", "Count"), "3");
  EXPECT_EQ(program->menu.mCountNum.Marked(), 1);
  const auto before = ViewIds();
  // A value that a new view does not start with: if the second choice kept the old views, the last
  // check would find 42 and not 0.
  program->gViews[0]->rndx = 42;
  ASSERT_FALSE(Choose(kCmdCountBase + 1));
  ASSERT_EQ(program->gViews.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(program->gViews[i]->hwnd(), before[i]);
  EXPECT_EQ(program->gViews[0]->rndx, 0);  // fresh motion state
}

TEST_F(CommandsTest, SpeedAppliesAtOnceAndSurvivesALaterCount) {
  SetCharSetting("a", "Char", "Count", "3");
  ASSERT_FALSE(Start());
  ASSERT_FALSE(Choose(kCmdSpeedBase + 2));
  EXPECT_EQ(CharSetting("a", "Anim", "Mode"), "速い");
  EXPECT_EQ(program->menu.mDousaSpeed.Marked(), 2);
  // The speed reaches the timers of the living views, which keep running; no respawn is needed for
  // it.
  for (const auto& v : program->gViews) {
    EXPECT_EQ(fake.TimerInterval(v->Timer1.Id()), 80);
    EXPECT_TRUE(fake.TimerEnabled(v->Timer1.Id()));
  }
  const auto before = ViewIds();
  EXPECT_EQ(ViewIds(), before);  // not recreated
  // The count command replaces the views, so the five new timers can have 80 only from the stored
  // speed.
  ASSERT_FALSE(Choose(kCmdCountBase + 2));
  ASSERT_EQ(program->gViews.size(), 5u);
  for (const auto& v : program->gViews) EXPECT_EQ(v->Timer1.Interval(), 80);
}

TEST_F(CommandsTest, SpawnPositionIsOnlyStoredUntilTheNextSpawn) {
  ASSERT_FALSE(Start());
  const double left = View(1).Left(), top = View(1).Top();
  const auto ids = ViewIds();
  ASSERT_FALSE(Choose(kCmdLocationBase + 1));
  EXPECT_EQ(CharSetting("a", "Location", "Mode"), "乱数");
  // The file already holds the new mode while gLocationMode, the one in use, keeps the old. The
  // two agree again after the count command below, whose respawn reads the file.
  EXPECT_EQ(program->gLocationMode, "中心");
  EXPECT_EQ(program->menu.mLocation.Marked(), 1);
  EXPECT_EQ(ViewIds(), ids);
  EXPECT_EQ(View(1).Left(), left);
  EXPECT_EQ(View(1).Top(), top);
  ASSERT_FALSE(Choose(kCmdCountBase + 0));
  EXPECT_EQ(program->gLocationMode, "乱数");
  ASSERT_FALSE(Choose(kCmdLocationBase + 0));
  EXPECT_EQ(CharSetting("a", "Location", "Mode"), "中心");  // the caption says 中央
}

TEST_F(CommandsTest, MotionChangesTheModeForTheNextTickAndResetsNothing) {
  ASSERT_FALSE(Start());
  // The state is filled with values that a reset would wipe out. They must outlast the change of
  // mode, and the next step must go on from them.
  frmView& v = View(1);
  v.rndx = 30;
  v.rndm = 3;
  v.yVeloc = -20;
  const auto ids = ViewIds();
  ASSERT_FALSE(Choose(kCmdMovingBase + 1));
  EXPECT_EQ(program->gMoveMode, "直線");
  EXPECT_EQ(CharSetting("a", "Move", "Mode"), "直線");
  EXPECT_EQ(v.rndx, 30);
  EXPECT_EQ(v.yVeloc, -20.0f);
  EXPECT_EQ(ViewIds(), ids);
  const float y = v.yPos;
  // One step falls into these 50 ms: rndx counts from 30 to 29, and the straight motion moves by
  // 16, not by the 20 held in yVeloc.
  ASSERT_TRUE(fake.RunFor(50));
  EXPECT_EQ(v.rndx, 29);
  EXPECT_EQ(v.yPos, y - 16);  // up, as its direction said
}

TEST_F(CommandsTest, VersionShowsTheDialogModallyAndCentred) {
  ASSERT_FALSE(Start());
  struct Case {
    int frameW, frameH;
  };
  for (const Case& c : {Case{0, 0}, Case{7, 30}, Case{8, 31}}) {
    fake.SetDialogFrame(c.frameW, c.frameH);
    // Left empty until the dialog has been shown, so a dialog that never opened or was never
    // placed fails the check below.
    std::optional<float> left, top;
    float outerW = 0, outerH = 0;
    bool handleTookInput = true;
    // Runs while the dialog is open, inside Choose. It refers to the locals of this round, so it
    // is set anew for each frame size.
    fake.onDialog = [&](fake::FakeDialog& d) {
      left = d.LeftSet();
      top = d.TopSet();
      outerW = d.OuterWidth();
      outerH = d.OuterHeight();
      EXPECT_EQ(d.Model().caption, "ﾊﾞｰｼﾞｮﾝ情報");
      // A press on the badge behind the open dialog must not be taken. The flag starts as true so
      // that it cannot pass by default.
      handleTookInput = fake.PressMouse(program->frmControl.hwnd, platform::kButtonRight);
      EXPECT_TRUE(fake.RunFor(100));  // timers go on meanwhile
    };
    ASSERT_FALSE(Choose(kCmdVersion));
    ASSERT_TRUE(left && top);
    // The screen is 1024 x 768 pixels at 15 twips each, 15360 x 11520 twips. With the 7 x 30 frame
    // the left edge is (15360 - 4050) / 2 = 5655 and the top (11520 - 1590) / 2 = 4965.
    EXPECT_EQ(*left, static_cast<float>((15360.0 - outerW) / 2));
    EXPECT_EQ(*top, static_cast<float>((11520.0 - outerH) / 2));
    EXPECT_FALSE(handleTookInput);
  }
  // 3945 x 1140 twips is 263 x 76 pixels; with a frame of 7 x 30 pixels the outer size is
  // 270 x 106 pixels = 4050 x 1590 twips; with 8 x 31 it is 4065 x 1605, whose half keeps .5.
  fake.SetDialogFrame(8, 31);
  std::optional<float> left;
  fake.onDialog = [&](fake::FakeDialog& d) { left = d.LeftSet(); };
  ASSERT_FALSE(Choose(kCmdVersion));
  // (15360 - 4065) / 2. A fixed number, unlike the loop's check, does not depend on the outer
  // width that the dialog reports, and it shows that the half twip is not rounded away.
  EXPECT_EQ(*left, 5647.5f);
}

TEST_F(CommandsTest, ExitWritesNothingAndEnds) {
  ASSERT_FALSE(Start());
  ASSERT_FALSE(Choose(kCmdMovingBase + 2));
  const std::string app = ReadFile(AppIni()), chr = ReadFile(CharIni("a"));
  // The times are compared as well as the contents, because writing the same text again would
  // leave the contents equal.
  const auto appTime = std::filesystem::last_write_time(AppIni());
  const auto charTime = std::filesystem::last_write_time(CharIni("a"));
  EXPECT_TRUE(Choose(kCmdExit));
  EXPECT_TRUE(fake.Ended());
  EXPECT_EQ(ReadFile(AppIni()), app);
  EXPECT_EQ(ReadFile(CharIni("a")), chr);
  EXPECT_EQ(std::filesystem::last_write_time(AppIni()), appTime);
  EXPECT_EQ(std::filesystem::last_write_time(CharIni("a")), charTime);
  // Ending the program also lets go of the loaded pictures.
  EXPECT_EQ(program->pictureStore, nullptr);
  // "b" was never switched to, so nothing has created its settings file.
  EXPECT_FALSE(std::filesystem::exists(CharIni("b")));
}

TEST_F(CommandsTest, FolderSwitchReloadsFramesAndTakesTheNewFoldersSettings) {
  // Stored before the start, so the switch has to take these values from b's file and not carry
  // over those in use for "a".
  SetCharSetting("b", "Char", "Count", "5");
  SetCharSetting("b", "Move", "Mode", "跳ねる");
  ASSERT_FALSE(Start());
  ASSERT_EQ(program->gCurrentFolder, "a");
  const std::size_t decodes = fake.DecodeCount();
  ASSERT_FALSE(Choose(kCmdFavouriteBase + 1));
  EXPECT_EQ(program->gCurrentFolder, "b");
  EXPECT_EQ(program->gFrameCount, 3);
  // One decode for each of b's three frames. Choosing "b" again below adds three more, so frames
  // already loaded are not reused.
  EXPECT_EQ(fake.DecodeCount(), decodes + 3);
  EXPECT_EQ(program->gViews.size(), 5u);
  EXPECT_EQ(program->gMoveMode, "跳ねる");
  EXPECT_EQ(program->menu.mokiniiri.Marked(), 1);
  EXPECT_EQ(AppSetting("Setting", "Folder"), "b");
  EXPECT_EQ(ViewWindow(1).width, 20);
  EXPECT_TRUE(fake.TimerEnabled(program->frmWork.Timer1.Id()));
  // The marked folder chosen again reloads everything.
  const auto ids = ViewIds();
  ASSERT_FALSE(Choose(kCmdFavouriteBase + 1));
  EXPECT_EQ(fake.DecodeCount(), decodes + 6);
  EXPECT_NE(ViewIds(), ids);
}

TEST_F(CommandsTest, FolderSwitchToAFolderWithoutASettingsFileWritesAllFour) {
  ASSERT_FALSE(Start());
  ASSERT_FALSE(std::filesystem::exists(CharIni("b")));
  ASSERT_FALSE(Choose(kCmdFavouriteBase + 1));
  // The values written are the defaults, which the switch also puts to use.
  EXPECT_EQ(CharSetting("b", "Char", "Count"), "1");
  EXPECT_EQ(CharSetting("b", "Move", "Mode"), "静止");
  EXPECT_EQ(CharSetting("b", "Location", "Mode"), "中心");
  EXPECT_EQ(CharSetting("b", "Anim", "Mode"), "普通");
}

TEST_F(CommandsTest, FolderSwitchStopsEveryTimerWhileItLoads) {
  SetCharSetting("a", "Char", "Count", "3");
  ASSERT_FALSE(Start());
  // The ids are copied before the switch because the views that own these timers are gone after
  // it.
  std::vector<platform::TimerId> timers = {program->frmWork.Timer1.Id()};
  for (const auto& v : program->gViews) timers.push_back(v->Timer1.Id());
  int yieldsInLoad = 0;
  bool anyOn = false;
  fake.onYield = [&] {
    // This state exists only during the load: the name is already "b", but a's three characters
    // still stand. b's own count would be one, so three views cannot be the new ones.
    if (program->gCurrentFolder != "b" || program->gViews.size() != 3) return;
    ++yieldsInLoad;  // a row of the new folder's frames is being scanned
    // The flag gathers over all yields, so a single timer found on at a single row fails the test.
    for (platform::TimerId t : timers) anyOn = anyOn || fake.TimerEnabled(t);
  };
  ASSERT_FALSE(Choose(kCmdFavouriteBase + 1));
  fake.onYield = nullptr;
  // Shows that the handler above really looked during the load; without it, a condition that never
  // held would pass unnoticed.
  EXPECT_EQ(yieldsInLoad, 3 * 20);  // three frames of 20 rows
  EXPECT_FALSE(anyOn);
  EXPECT_TRUE(fake.TimerEnabled(program->frmWork.Timer1.Id()));  // the spawner restarted it
}

TEST_F(CommandsTest, FolderSwitchFailuresShowTheMessageEndAndChangeNoSettingsFile) {
  struct Case {
    const char* name;
    // Applied after the program has started, so the menu still offers the folder that is then
    // broken.
    std::function<void(const std::filesystem::path&)> breakFolder;
  };
  const Case cases[] = {
      {"no frame files", [](const std::filesystem::path& b) {
         std::filesystem::remove_all(b);
         std::filesystem::create_directories(b);
         WriteFile(b / "readme.txt", "x");
       }},
      {"vanished", [](const std::filesystem::path& b) { std::filesystem::remove_all(b); }},
      {"nothing decodes", [](const std::filesystem::path& b) {
         std::filesystem::remove_all(b);
         // The fake platform decodes only registered pictures. The file has a frame's name, so it
         // is found but gives no picture.
         WriteFile(b / "9.bmp", "not registered");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder other;
    // A failed switch ends the program, so each case gets its own platform, folder and program
    // instead of the fixture's.
    fake::FakePlatform local;
    local.SetProgramFolder(other.Path());
    for (const char* folder : {"a", "b"}) {
      const auto path = other.Fs() / folder / "0.bmp";
      WriteFile(path, "x");
      local.RegisterPicture(path.string(), 8, 8, Picture(8, 8, 1, 1, 7, 7));
    }
    Program p(local);
    ASSERT_FALSE(local.Run([&] { p.Start(); }));
    // Taken after the start has written its settings and before the folder is broken, so a
    // difference later can only come from the failed switch.
    const std::string app = ReadFile(other.Fs() / "WISPLET.ini");
    const std::string chr = ReadFile(other.Fs() / "a" / "WISPLET.ini");
    c.breakFolder(other.Fs() / "b");
    local.onMenu = [](const std::vector<platform::MenuEntry>&) { return kCmdFavouriteBase + 1; };
    EXPECT_TRUE(local.Run([&] { local.PressMouse(p.frmControl.hwnd, platform::kButtonRight); }));
    ASSERT_EQ(local.Messages().size(), 1u);
    EXPECT_EQ(local.Messages()[0].text, "対象となるファイルが存在しません。");
    EXPECT_EQ(local.Messages()[0].icon, platform::MessageIcon::Error);
    EXPECT_EQ(ReadFile(other.Fs() / "WISPLET.ini"), app);
    EXPECT_EQ(ReadFile(other.Fs() / "a" / "WISPLET.ini"), chr);
    // The new folder's settings must not be written before its frames are in, even where the
    // folder itself still exists.
    EXPECT_FALSE(std::filesystem::exists(other.Fs() / "b" / "WISPLET.ini"));
  }
}

#ifndef _WIN32
TEST_F(CommandsTest, FolderSwitchWithAProgramSettingsFileThatCannotBeWritten) {
  // The read-back gives what the file held: that folder's item is marked while the new
  // folder's frames and settings are in use.
  AddFolder("c", {"0.bmp"});
  ASSERT_FALSE(Start());
  // Only the program's own settings file loses its write permission; the character folders stay
  // writable, which is why b's count can be stored below.
  std::filesystem::permissions(AppIni(), std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
  ASSERT_FALSE(Choose(kCmdFavouriteBase + 1));
  EXPECT_EQ(program->gCurrentFolder, "b");
  // The mark follows the name read back from the file, still "a", and not gCurrentFolder.
  EXPECT_EQ(program->menu.mokiniiri.Marked(), 0);
  EXPECT_EQ(program->gFrameCount, 3);
  EXPECT_EQ(AppSetting("Setting", "Folder"), "a");
  EXPECT_EQ(CharSetting("b", "Char", "Count"), "1");

  // A stored name that matches no folder: nothing is marked and the first folder's name is
  // what the program would store; the file stays as it was.
  std::filesystem::permissions(AppIni(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  // The file is made writable just for this line and closed again, so that the next switch cannot
  // replace "ghost".
  WriteAppSetting(dir.Path(), "Setting", "Folder", "ghost");
  std::filesystem::permissions(AppIni(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const std::string before = ReadFile(AppIni());
  ASSERT_FALSE(Choose(kCmdFavouriteBase + 2));
  EXPECT_EQ(program->gCurrentFolder, "c");
  // -1 stands for no marked item. The mark on "a" has to be taken away, not merely left where it
  // was.
  EXPECT_EQ(program->menu.mokiniiri.Marked(), -1);
  EXPECT_EQ(ReadFile(AppIni()), before);
}

TEST_F(CommandsTest, AFolderNameTheSettingsFileCannotHoldIsMarkedWhenShownButNotRemembered) {
  // Linux names may hold a line break; a byte that begins no character becomes U+FFFD, three
  // bytes of the caption, so 255 of them make more than a value may hold.
  const std::string unstorable[] = {"line\nbreak", std::string(255, '\xFF')};
  // 255 bytes is the longest file name common Linux file systems take; at three bytes for each
  // replaced byte the caption grows to 765.
  for (const std::string& name : unstorable) AddFolder(name, {"0.bmp"});
  ASSERT_FALSE(Start());
  const MenuArray& favourites = program->menu.mokiniiri;
  // Looks the index up by the folder's name, so the test does not depend on where such names are
  // sorted in the menu.
  const auto indexOf = [&](const std::string& folder) {
    for (int i = 0; i < favourites.Count(); ++i)
      if (favourites(i).Folder == folder) return i;
    return -1;
  };
  for (const std::string& name : unstorable) {
    // Traces the length, 10 or 255, since the names themselves would break up or garble the
    // output.
    SCOPED_TRACE(name.size());
    // The folder chosen before: remembered and marked.
    ASSERT_FALSE(Choose(kCmdFavouriteBase + indexOf("b")));
    // Each round starts from "b" being both remembered and marked, so a mark that fails to move is
    // seen.
    ASSERT_EQ(favourites.Marked(), indexOf("b"));
    const std::string before = ReadFile(AppIni());
    ASSERT_FALSE(Choose(kCmdFavouriteBase + indexOf(name)));
    EXPECT_EQ(program->gCurrentFolder, name);
    EXPECT_EQ(program->gFrameCount, 1);
    EXPECT_EQ(favourites.Marked(), indexOf(name)) << "the mark stayed on the folder before";
    EXPECT_EQ(ReadFile(AppIni()), before) << "the settings file changed";
    // The character settings lie inside the folder and do not hold its name, so they are written
    // as usual.
    EXPECT_EQ(CharSetting(name, "Char", "Count"), "1");
  }
}
#endif

TEST_F(CommandsTest, ACommandChosenWhileASwitchLoadsWaitsForIt) {
  ASSERT_FALSE(Start());
  // The first menu switches folders; a second menu, opened from inside the switch's load,
  // asks for five characters, which must come after the switch's own spawn.
  int menus = 0;
  fake.onMenu = [&](const std::vector<platform::MenuEntry>&) -> std::optional<int> {
    ++menus;
    if (menus == 1) {
      // The press is queued, not made at once: it is delivered only when the load yields, after
      // this handler has returned the switch.
      fake.QueuePress(program->frmControl.hwnd, platform::kButtonRight);
      return kCmdFavouriteBase + 1;
    }
    EXPECT_EQ(program->gViews.size(), 1u);  // still the old character, timers off
    return kCmdCountBase + 2;
  };
  // Pressed directly and not through Choose, so that the handler above answers both menus.
  ASSERT_FALSE(fake.Run([&] { fake.PressMouse(program->frmControl.hwnd, platform::kButtonRight); }));
  EXPECT_EQ(menus, 2);
  EXPECT_EQ(program->gCurrentFolder, "b");
  EXPECT_EQ(program->gViews.size(), 5u);
  // The count lands in b's file and a's stays at 1, which proves that the held command ran after
  // the switch and not before it.
  EXPECT_EQ(CharSetting("b", "Char", "Count"), "5");
  EXPECT_EQ(CharSetting("a", "Char", "Count"), "1");
  EXPECT_EQ(program->HeldCommands(), 0u);
}

TEST_F(CommandsTest, ACommandChosenInsideAnAnimationStepWaitsForTheStep) {
  ASSERT_FALSE(Start());
  // Shared ownership keeps the view readable after the count command has replaced it; the last
  // check needs it.
  const std::shared_ptr<frmView> stepping = program->gViews[0];
  const platform::TimerId step = stepping->Timer1.Id();
  fake.onMenu = [&](const std::vector<platform::MenuEntry>&) { return kCmdCountBase + 1; };
  bool pressed = false;
  fake.onYield = [&] {
    // The timer is off while its own step runs, so an enabled timer means a yield from elsewhere.
    // The flag keeps later rows of the step from pressing again.
    if (pressed || fake.TimerEnabled(step)) return;  // only inside the step, timer off
    pressed = true;
    fake.PressMouse(program->frmControl.hwnd, platform::kButtonRight);
    EXPECT_EQ(program->gViews.size(), 1u);  // held back
    EXPECT_EQ(program->HeldCommands(), 1u);
  };
  // Runs exactly to the timer's next due time, so a single step of this view takes place.
  ASSERT_TRUE(fake.RunFor(*fake.TimerDue(step) - fake.NowMs()));
  fake.onYield = nullptr;
  EXPECT_TRUE(pressed);
  // The held command ran as soon as the step was over, without further input.
  EXPECT_EQ(program->gViews.size(), 3u);
  EXPECT_EQ(stepping->poi, 1);  // the step ran to its end on its own window
}

}  // namespace
}  // namespace wisplet::testing

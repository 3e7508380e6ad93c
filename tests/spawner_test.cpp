// The character spawner: normalising and writing back the four settings, the check marks, the
// windows it creates and where, and the timers it starts.
#include <gtest/gtest.h>

#include "core/spawner.h"
#include "program_fixture.h"

namespace wisplet::testing {
namespace {

class SpawnerTest : public ProgramTest {
 protected:
  void SetUp() override { AddFolder("c", {"0.bmp", "1.bmp"}); }
  bool Respawn() {
    return fake.Run([&] { SpawnCharacters(*program); });
  }
};

TEST_F(SpawnerTest, FirstStartWithoutASettingsFileUsesAndWritesTheDefaults) {
  ASSERT_FALSE(Start());
  EXPECT_EQ(program->gViews.size(), 1u);
  EXPECT_EQ(program->gMoveMode, "静止");
  EXPECT_EQ(program->gLocationMode, "中心");
  EXPECT_EQ(View(1).Timer1.Interval(), 250);
  // Code page 932 bytes, sections in the order first written.
  const std::string want =
      "[Char]\r\nCount=1\r\n[Move]\r\nMode=\x90\xC3\x8E\x7E\r\n[Location]\r\nMode=\x92\x86\x90\x53\r\n"
      "[Anim]\r\nMode=\x95\x81\x92\xCA\r\n";
  EXPECT_EQ(ReadFile(CharIni("c")), want);
}

TEST_F(SpawnerTest, EachSettingIsNormalisedMarkedAndWrittenBack) {
  struct Case {
    const char* section;
    const char* stored;
    const char* written;
    int marked;
  };
  const Case cases[] = {
      {"Char", "1", "1", 0},          {"Char", "3", "3", 1},         {"Char", "5", "5", 2},
      {"Char", "4", "1", 0},          {"Char", "03", "1", 0},        {"Char", "many", "1", 0},
      {"Char", "", "1", 0},           {"Char", " 5 ", "5", 2},       {"Move", "直線", "直線", 1},
      {"Move", "浮遊", "浮遊", 2},    {"Move", "跳ねる ", "跳ねる", 3}, {"Move", "jump", "静止", 0},
      {"Location", "乱数", "乱数", 1}, {"Location", "中央", "中心", 0},
      {"Anim", "遅い", "遅い", 0},    {"Anim", "速い", "速い", 2},   {"Anim", "fast", "普通", 1},
      // The reader drops one pair of enclosing quotes; a lone one stays and is refused.
      {"Move", "'跳ねる'", "跳ねる", 3}, {"Move", "'跳ねる", "静止", 0}, {"Char", "\"3\"", "3", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " '" + c.stored + "'");
    const char* key = std::string(c.section) == "Char" ? "Count" : "Mode";
    SetCharSetting("c", c.section, key, c.stored);
    if (!program) {
      ASSERT_FALSE(Start());
    }
    ASSERT_FALSE(Respawn());
    EXPECT_EQ(CharSetting("c", c.section, key), c.written);
    const frmMenu& m = program->menu;
    const MenuArray& array = std::string(c.section) == "Char"   ? m.mCountNum
                             : std::string(c.section) == "Move" ? m.mMoving
                             : std::string(c.section) == "Anim" ? m.mDousaSpeed
                                                                : m.mLocation;
    EXPECT_EQ(array.Marked(), c.marked);
    for (const MenuArray* a : {&m.mCountNum, &m.mMoving, &m.mLocation, &m.mDousaSpeed}) {
      int marks = 0;
      for (int i = 0; i < a->Count(); ++i) marks += (*a)(i).Checked ? 1 : 0;
      EXPECT_EQ(marks, 1) << a->Name();
    }
  }
  // The count read is kept even where it was not accepted.
  SetCharSetting("c", "Char", "Count", "seven");
  ASSERT_FALSE(Respawn());
  EXPECT_EQ(program->gCharCountText, "seven");
  EXPECT_EQ(program->gViews.size(), 1u);
}

TEST_F(SpawnerTest, TheAnimationIntervalFollowsTheSpeed) {
  for (const auto& [token, interval] : {std::pair{"遅い", 500}, {"普通", 250}, {"速い", 80}}) {
    SetCharSetting("c", "Anim", "Mode", token);
    if (!program) {
      ASSERT_FALSE(Start());
    }
    ASSERT_FALSE(Respawn());
    EXPECT_EQ(View(1).Timer1.Interval(), interval);
    EXPECT_EQ(fake.TimerInterval(View(1).Timer1.Id()), interval);
    EXPECT_TRUE(fake.TimerEnabled(View(1).Timer1.Id()));
  }
}

TEST_F(SpawnerTest, FiveWindowsAreReplacedByOne) {
  SetCharSetting("c", "Char", "Count", "5");
  ASSERT_FALSE(Start());
  std::vector<platform::WindowId> old;
  for (int i = 1; i <= 5; ++i) old.push_back(View(i).hwnd());
  SetCharSetting("c", "Char", "Count", "1");
  ASSERT_FALSE(Respawn());
  ASSERT_EQ(program->gViews.size(), 1u);
  for (platform::WindowId id : old) EXPECT_TRUE(fake.Window(id)->destroyed);
  EXPECT_EQ(fake.LiveWindows(platform::WindowKind::Character).size(), 1u);
  // The old windows' animation timers are gone too: the motion timer, the new window's timer
  // and the picture store's timer remain.
  EXPECT_EQ(fake.LiveTimerCount(), 3u);
}

TEST_F(SpawnerTest, CentreAndRandomPlacement) {
  SetCharSetting("c", "Char", "Count", "3");
  ASSERT_FALSE(Start());
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(View(i).Left(), 7680);  // the top-left corner at the screen's centre
    EXPECT_EQ(View(i).Top(), 5760);
  }

  // Random: each window draws its left then its top right before it is placed, after the
  // previous window's six motion draws.
  TempFolder other;
  fake::FakePlatform local;
  local.SetProgramFolder(other.Path());
  const auto path = other.Fs() / "c" / "0.bmp";
  WriteFile(path, "x");
  local.RegisterPicture(path.string(), 32, 32, Picture(32, 32, 1, 1, 30, 30));
  WriteCharSetting(other.Path(), "c", "Char", "Count", "3");
  WriteCharSetting(other.Path(), "c", "Location", "Mode", "乱数");
  auto scripted = std::make_unique<ScriptedRandom>();
  ScriptedRandom& r = *scripted;
  r.values = {0.0f,  0.0f,  0, 0, 0, 0, 0, 0,   // window 1: corner of the middle half
              0.5f,  0.25f, 0, 0, 0, 0, 0, 0,   // window 2
              0.99999994f, 0.99999994f};        // window 3: the far end
  Program p(local, std::move(scripted));
  ASSERT_FALSE(local.Run([&] { p.Start(); }));
  EXPECT_EQ(p.gViews[0]->Left(), 3840);
  EXPECT_EQ(p.gViews[0]->Top(), 2880);
  EXPECT_EQ(p.gViews[1]->Left(), 3840 + 3840);
  EXPECT_EQ(p.gViews[1]->Top(), 2880 + 1440);
  // floor(0.99999994 * 7680) + 3840 = 11519 twips, placed at pixel 768 (767.93 rounded).
  EXPECT_EQ(local.Window(p.gViews[2]->hwnd())->left, 768);
  EXPECT_EQ(local.Window(p.gViews[2]->hwnd())->top, 576);
}

TEST_F(SpawnerTest, EveryWindowHasFrameZerosSizeAndIsBroughtToLifeInOrder) {
  std::filesystem::remove_all(dir.Fs() / "c");
  std::filesystem::create_directories(dir.Fs() / "c");
  AddFrame("c", "0.bmp", 40, 30, Picture(40, 30, 1, 1, 39, 29));
  AddFrame("c", "1.bmp", 60, 50, Picture(60, 50, 1, 1, 59, 49));
  SetCharSetting("c", "Char", "Count", "3");
  ASSERT_FALSE(Start());
  for (int i = 1; i <= 3; ++i) {
    const fake::FakeWindow& w = ViewWindow(i);
    EXPECT_EQ(w.width, 40);
    EXPECT_EQ(w.height, 30);
    EXPECT_TRUE(w.visible);
    EXPECT_TRUE(w.topmost);
    EXPECT_EQ(static_cast<const fake::FakePicture*>(w.picture.get())->Width(), 40);
    EXPECT_EQ(View(i).poi, 0);
    EXPECT_EQ(View(i).xVelocInit, 18.0f);
  }
  // One window's life starts: move, show, shape, picture, topmost, then its interval.
  const std::string id = std::to_string(View(2).hwnd());
  const std::string timer = std::to_string(View(2).Timer1.Id());
  std::vector<std::string> order;
  for (const std::string& e : fake.Log()) {
    if (e.rfind("move " + id + " ", 0) == 0) order.push_back("move");
    if (e == "show " + id || e == "region " + id || e == "picture " + id || e == "topmost " + id) {
      order.push_back(e.substr(0, e.find(' ')));
    }
    if (e == "timer " + timer + " 250 on") order.push_back("interval");
  }
  const std::vector<std::string> want = {"move", "show", "region", "picture", "topmost", "interval"};
  EXPECT_EQ(order, want);
}

TEST_F(SpawnerTest, MotionTimerRunsAtFiftyMillisecondsFromTheEndOfTheCall) {
  ASSERT_FALSE(Start());
  fake.SetYieldCostMs(7);
  ASSERT_FALSE(Respawn());
  const platform::TimerId motion = program->frmWork.Timer1.Id();
  EXPECT_EQ(fake.TimerInterval(motion), 50);
  EXPECT_EQ(fake.TimerDue(motion), fake.NowMs() + 50);
  // Off while the characters were replaced.
  bool offSeen = false;
  for (const std::string& e : fake.Log()) {
    if (e == "timer " + std::to_string(motion) + " 50 off") offSeen = true;
  }
  EXPECT_TRUE(offSeen);
}

TEST_F(SpawnerTest, ReseedsAtTheStartOfEverySpawnAndEveryInitMotion) {
  SetCharSetting("c", "Char", "Count", "3");
  ASSERT_FALSE(Start(/*scripted=*/true));
  // Start-up, the spawn, three InitMotions.
  EXPECT_EQ(random->reseeds, 1 + 1 + 3);
  EXPECT_EQ(random->draws, 3 * 6);  // centre placement draws nothing
}

}  // namespace
}  // namespace wisplet::testing

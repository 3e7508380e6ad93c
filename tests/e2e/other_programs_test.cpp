// Other programs' windows: under a window manager (IceWM) the characters step aside for a
// full-screen program in front and come back as they were, and with "FullScreen=Show" they stay
// above it; an ordinary window raised over them is below them again within a frame.
#include <algorithm>
#include <fstream>
#include <thread>

#include "e2e_characters.h"
#include "e2e_fixture.h"
#include "test_process.h"

namespace wisplet::e2e {
namespace {

// The main thread's voluntary context switches: how often it went to sleep and woke again.
long Wakeups(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

// Aside, the program wakes once a second to look at the full-screen window's state: the wake-up
// itself and the sleeps of one round trip to the X server (a client waiting for a reply is
// woken more than once), three context switches a second or so in all.
constexpr int kAsideWakeupsPerSecond = 5;

class OtherProgramsTest : public DesktopTest {
 protected:
  void SetUp() override {
    // Wine shows the Windows build's windows, whose rule for full-screen programs is the
    // Windows one; another program's X window is nothing Windows can see.
    if (Launch().UnderWine()) GTEST_SKIP() << "the Windows build's rule is its own tests'";
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StartWindowManager()) << "IceWM did not start";
    Folder().AddCharacter("Alpha", AlphaFrames());
  }
  void TearDown() override {
    testsupport::Stop(xterm_);
    DesktopTest::TearDown();
  }
  void StartXterm(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {"xterm"};
    argv.insert(argv.end(), options.begin(), options.end());
    testsupport::SpawnOptions spawn;
    spawn.environment = {"DISPLAY=" + Server().Name()};
    xterm_ = testsupport::Spawn(argv, spawn);
    ASSERT_GT(xterm_, 0);
  }
  void StopXterm() {
    testsupport::Stop(xterm_);
    xterm_ = -1;
  }
  // Whether a window stands above another among the root's children.
  bool Above(xcb_window_t upper, xcb_window_t lower) const {
    const std::vector<xcb_window_t> stack = X().Stacking();
    const auto u = std::find(stack.begin(), stack.end(), upper);
    const auto l = std::find(stack.begin(), stack.end(), lower);
    return u != stack.end() && l != stack.end() && u > l;
  }
  // Watches for the given time how long at a stretch `window` stood above one of the
  // characters: the longest such stretch in milliseconds.
  double LongestCover(const std::vector<TopWindow>& characters,
                      const std::function<xcb_window_t()>& window, milliseconds duration) const {
    double longest = 0, since = -1;
    const auto start = Clock::now();
    for (;;) {
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (ms > static_cast<double>(duration.count())) break;
      const xcb_window_t w = window();
      const bool covered =
          w != 0 && std::any_of(characters.begin(), characters.end(),
                                [&](const TopWindow& c) { return Above(w, c.id); });
      if (covered && since < 0) since = ms;
      if (since >= 0) longest = std::max(longest, ms - since);
      if (!covered) since = -1;
      std::this_thread::sleep_for(milliseconds(1));
    }
    return longest;
  }

  // Watches the program for the given time, aside.
  void ExpectFewWakeupsAside(int seconds) {
    const long before = Wakeups(ProgramPid());
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(milliseconds(seconds * 1000));
    const long woken = Wakeups(ProgramPid()) - before;
    EXPECT_LE(woken, kAsideWakeupsPerSecond * seconds) << "wake-ups in " << seconds << " s aside";
  }

  pid_t xterm_ = -1;
};

struct Shown {
  Place place;
  Mask shape;
};

TEST_F(OtherProgramsTest, CharactersStepAsideForAFullScreenProgramAndComeBackAsTheyWere) {
  // Walking, slowly animated: what they show and where they stand tells whether their
  // timers stood still while they were aside.
  Folder().WriteSettings("Alpha/WISPLET.ini",
                         {{"Char", "Count", "3"}, {"Move", "Mode", "直線"}, {"Anim", "Mode", "遅い"}});
  StartProgram();
  const std::vector<TopWindow> characters = WaitForCharacters(3, 32, 32);
  ASSERT_EQ(characters.size(), 3u);
  std::this_thread::sleep_for(milliseconds(300));

  StartXterm({"-fullscreen"});
  if (HasFatalFailure()) return;
  const auto start = Clock::now();
  ASSERT_TRUE(WaitUntil([&] { return Characters(32, 32).empty(); }, milliseconds(1500)))
      << "the characters stayed in front of the full-screen program";
  const double asideMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_LE(asideMs, 1000.0);
  EXPECT_TRUE(Badge().has_value()) << "the badge went too";

  const auto look = [&] {
    std::vector<Shown> shown;
    for (const TopWindow& w : characters)
      shown.push_back({X().PlaceOf(w.id).value_or(Place{}), X().ShapeMask(w.id, 32, 32)});
    return shown;
  };
  const std::vector<Shown> aside = look();
  // Aside, the program all but sleeps, and its characters stand still.
  ExpectFewWakeupsAside(10);
  const std::vector<Shown> later = look();
  for (std::size_t i = 0; i < characters.size(); ++i) {
    EXPECT_EQ(later[i].place, aside[i].place) << "character " << i << " moved while aside";
    EXPECT_TRUE(later[i].shape == aside[i].shape) << "character " << i << " animated while aside";
  }

  StopXterm();
  ASSERT_TRUE(WaitUntil([&] { return Characters(32, 32).size() == 3; }, milliseconds(1000)))
      << "the characters did not come back";
  const std::vector<Shown> back = look();
  for (std::size_t i = 0; i < characters.size(); ++i) {
    EXPECT_EQ(back[i].place, aside[i].place) << "character " << i;
    EXPECT_TRUE(back[i].shape == aside[i].shape) << "character " << i << " shows another frame";
  }
  // And they go on walking.
  EXPECT_TRUE(WaitUntil(
      [&] {
        const std::optional<Place> p = X().PlaceOf(characters[0].id);
        return p && !(*p == aside[0].place);
      },
      milliseconds(1000)));
}

TEST_F(OtherProgramsTest, AFullScreenProgramRetitlingItselfFastWakesTheProgramOnlyToLook) {
  StartProgram();
  ASSERT_EQ(WaitForCharacters(1, 32, 32).size(), 1u);
  // A game showing its frame rate in its title: a hundred new titles a second.
  StartXterm({"-fullscreen", "-e", "sh", "-c",
              "i=0; while :; do i=$((i+1)); printf '\\033]2;%d fps\\007' $i; sleep 0.01; done"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitUntil([&] { return Characters(32, 32).empty(); }, milliseconds(1500)))
      << "the character stayed in front of the full-screen program";
  const std::string title = X().TitleOf("xterm");
  ASSERT_TRUE(WaitUntil([&] { return X().TitleOf("xterm") != title; }, milliseconds(1000)))
      << "the title stayed \"" << title << "\"";
  // Aside, the program is told nothing of that: it wakes only for its look once a second.
  ExpectFewWakeupsAside(6);
  StopXterm();
  EXPECT_EQ(WaitForCharacters(1, 32, 32, milliseconds(2000)).size(), 1u)
      << "the character did not come back";
}

TEST_F(OtherProgramsTest, CharactersSpawnedWhileAsideWaitAside) {
  StartProgram();
  const std::vector<TopWindow> first = WaitForCharacters(1, 32, 32);
  ASSERT_EQ(first.size(), 1u);
  // The count command chosen from a menu opened before the full-screen program came: the
  // three new characters come into being aside, and appear when it goes.
  ASSERT_TRUE(OpenMenu(32, 32));
  for (const char* key : {"Down", "Right", "Right", "Down"}) {
    PressOnMenu(key, 32, 32);
    if (HasFatalFailure()) return;
  }
  StartXterm({"-fullscreen"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitUntil([&] { return Characters(32, 32).empty(); }, milliseconds(1500)))
      << "the character stayed in front of the full-screen program";
  Xdotool({"key", "Return"});
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_TRUE(Characters(32, 32).empty()) << "the new characters came out in front of it";
  const std::optional<std::string> settings = Folder().ReadFile("Alpha/WISPLET.ini");
  EXPECT_EQ(SettingValue(settings.value_or(""), "Char", "Count"), "3") << "no count chosen";
  StopXterm();
  EXPECT_EQ(WaitForCharacters(3, 32, 32, milliseconds(1500), first).size(), 3u);
}

TEST_F(OtherProgramsTest, WithFullScreenShowTheCharactersStayAboveAFullScreenProgram) {
  Folder().WriteSettings("WISPLET.ini", {{"Setting", "Folder", "Alpha"},
                                         {"Setting", "FullScreen", "Show"}});
  StartProgram();
  const std::vector<TopWindow> characters = WaitForCharacters(1, 32, 32);
  ASSERT_EQ(characters.size(), 1u);
  StartXterm({"-fullscreen"});
  if (HasFatalFailure()) return;
  const double longest = LongestCover(
      characters, [&] { return X().TopLevelOf("xterm"); }, milliseconds(2500));
  ASSERT_NE(X().TopLevelOf("xterm"), 0u) << "no xterm appeared";
  EXPECT_LE(longest, 100.0) << "the full-screen xterm covered the character";
  EXPECT_EQ(Characters(32, 32).size(), 1u);
  EXPECT_TRUE(Above(characters[0].id, X().TopLevelOf("xterm")));
}

// On a bare X server a window that is mapped or raised goes to the top of the stack; IceWM
// keeps its clients' frames below the windows it does not manage, so there the check is that
// nothing is lost on the way.
class RaisedWindowTest : public OtherProgramsTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (Launch().UnderWine()) GTEST_SKIP() << "Wine stacks the Windows build's windows itself";
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    if (GetParam()) {
      ASSERT_TRUE(StartWindowManager()) << "IceWM did not start";
    }
    Folder().AddCharacter("Alpha", AlphaFrames());
  }
};

TEST_P(RaisedWindowTest, AWindowRaisedOverACharacterIsBelowItAgainWithinAFrame) {
  // Three characters on one spot, each hiding the ones below it.
  Folder().WriteSettings("Alpha/WISPLET.ini", {{"Char", "Count", "3"}});
  StartProgram();
  const std::vector<TopWindow> characters = WaitForCharacters(3, 32, 32);
  ASSERT_EQ(characters.size(), 3u);
  // Over the characters at the screen's centre, partly: mapped, then raised again after the
  // characters have gone back above it.
  StartXterm({"-geometry", "40x10+480+360"});
  if (HasFatalFailure()) return;
  const auto xterm = [&] { return X().TopLevelOf("xterm"); };
  EXPECT_LE(LongestCover(characters, xterm, milliseconds(2000)), 100.0) << "mapped";
  ASSERT_NE(xterm(), 0u) << "no xterm appeared";
  for (const char* how : {"windowraise", "windowactivate"}) {
    if (!GetParam() && std::string(how) == "windowactivate") continue;  // a window manager's
    Xdotool({"search", "--class", "xterm", how});
    EXPECT_LE(LongestCover(characters, xterm, milliseconds(1000)), 100.0) << how;
  }
  for (const TopWindow& c : characters) EXPECT_TRUE(Above(c.id, xterm()));
}

INSTANTIATE_TEST_SUITE_P(Desktops, RaisedWindowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "icewm" : "bare_x");
                         });

}  // namespace
}  // namespace wisplet::e2e

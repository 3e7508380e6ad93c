// The program on its wayland backend on headless sway and KWin: characters drawn cut to their
// shape as layer surfaces above ordinary windows, with no X connection, walking, clicks beside
// them reaching the window below, a drag, a full-screen window covering them and holding them
// still, the menu's commands by pointer and keys, the version dialog, the drawing scale, the end
// when the compositor goes, and the choice of backend.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "e2e_program.h"
#include "screen_box.h"
#include "session.h"
#include "test_process.h"

namespace wisplet::waylandtest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One 32 x 32 frame: a 16 x 16 core with a bar across it; the key colour fills the rest, the
// box's corners among it.
constexpr std::uint32_t kCharacterColour = 0xC83232;
constexpr std::uint32_t kKeyColour = 0xFF00FF;
constexpr std::uint32_t kWindowColour = 0x204020;
constexpr int kFrameSide = 32;
const e2e::Rect kCore{8, 8, 16, 16};
const e2e::Rect kBar{2, 14, 28, 4};
// The dot characters' one dot.
const e2e::Rect kDot{13, 13, 6, 6};
constexpr std::uint32_t kOtherColour = 0x32B450;
// The box of the character's pixels within the frame: left, top, right, bottom (exclusive).
constexpr int kShapeLeft = 2, kShapeTop = 8, kShapeRight = 30, kShapeBottom = 24;

// The box around the pixels of the character's colour, outside the badge's corner.
std::optional<Box> CharacterBox(const Screen& s) {
  return BoxOf(s, [](int x, int y, std::uint32_t c) { return c == kCharacterColour && BesideTheBadge(x, y); });
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// How often a process went to sleep and woke up over a second (its voluntary context switches).
long WakeUpsInASecond(pid_t pid) {
  const auto count = [pid] {
    std::istringstream lines(ReadAll("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(lines, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1L;
  };
  const long before = count();
  std::this_thread::sleep_for(1s);
  return count() - before;
}

// The program copied into a program folder, to run from there; its wayland backend, unless the
// arguments say otherwise.
const std::vector<std::string> kWaylandBackend = {"--backend", "wayland"};
std::vector<std::string> ProgramIn(const fs::path& folder,
                                   const std::vector<std::string>& arguments = kWaylandBackend) {
  const fs::path copy = folder / "wisplet";
  e2e::CopyProgram(WISPLET_PROGRAM, folder);
  std::vector<std::string> argv = {copy.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

std::string CompositorName(CompositorKind kind) { return kind == CompositorKind::Kwin ? "Kwin" : "Sway"; }

class WaylandBackendTest : public ::testing::Test {
 protected:
  // A program folder with the one character and its settings (UTF-8 entries).
  void MakeFolder(const std::vector<std::array<std::string, 3>>& settings) {
    e2e::FramePicture frame;
    frame.width = frame.height = kFrameSide;
    frame.key = kKeyColour;
    frame.parts = {{kCore, kCharacterColour}, {kBar, kCharacterColour}};
    folder_->AddCharacter("Solo", {{"1.bmp", e2e::PictureFormat::Bmp, frame}});
    folder_->WriteSettings("Solo/WISPLET.ini", settings);
  }
  // A character of one dot of that colour in the middle of its frame, with its settings: many
  // of them at random places seldom touch.
  void AddDotCharacter(const std::string& name, std::uint32_t colour,
                       const std::vector<std::array<std::string, 3>>& settings) {
    e2e::FramePicture frame;
    frame.width = frame.height = kFrameSide;
    frame.key = kKeyColour;
    frame.parts = {{kDot, colour}};
    folder_->AddCharacter(name, {{"1.bmp", e2e::PictureFormat::Bmp, frame}});
    folder_->WriteSettings(name + "/WISPLET.ini", settings);
  }

  // Starts the program in the session and waits until its character shows.
  bool StartProgram(Session& session, const std::vector<std::string>& arguments = kWaylandBackend,
                    const std::vector<std::string>& environment = {}) {
    const std::vector<std::string> program = ProgramIn(folder_->Path(), arguments);
    session.GiveToUser(folder_->Path());
    program_ = session.Start(program, folder_->LogPath().string(), environment);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      if (const auto s = session.Screenshot(); s && CharacterBox(*s)) return true;
      if (testsupport::WaitExit(program_, 0ms)) return false;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  void TearDown() override { testsupport::Stop(program_); }

  std::string Log() const { return ReadAll(folder_->LogPath()); }

  // XWayland's top-level windows, as xwininfo lists them.
  std::string XWindows(const Session& session) const {
    const fs::path tree = folder_->Path().string() + ".xwininfo";
    fs::remove(tree);
    const pid_t info = session.Start({"xwininfo", "-root", "-children"}, tree.string(), session.XEnvironment());
    testsupport::WaitExit(info, 10s);
    const std::string text = ReadAll(tree);
    fs::remove(tree);
    return text;
  }

  // The program ended and a fresh program folder, for the next of several cases in one
  // session.
  void NewFolder() {
    testsupport::Stop(program_);
    program_ = -1;
    folder_.emplace();
  }

  std::optional<e2e::ProgramFolder> folder_{std::in_place};
  pid_t program_ = -1;
};

// ---- drawing, at the output's scale

// The program's pixels are the compositor's logical pixels; the drawing scale is the buffers'
// resolution over them.
struct ScaleCase {
  int outputScale;
  const char* forcedScale;  // Scale= in the program settings file; empty: none
  int drawn;                // output pixels per program pixel
};

class WaylandDrawingTest
    : public WaylandBackendTest,
      public ::testing::WithParamInterface<std::tuple<CompositorKind, ScaleCase>> {};

TEST_P(WaylandDrawingTest, DrawsTheCharacterCutToItsShapeInCrispBlocks) {
  const ScaleCase c = std::get<1>(GetParam());
  // With XWayland, for the program to have none of it.
  const std::unique_ptr<Session> made = Session::Make(std::get<0>(GetParam()), c.outputScale, true);
  Session& session = *made;
  ASSERT_TRUE(session.Ok()) << session.Failure();
  const std::uint32_t desktop = session.DesktopColour();
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "静止"}});
  if (*c.forcedScale != '\0') folder_->WriteSettings("WISPLET.ini", {{"Setting", "Scale", c.forcedScale}});
  ASSERT_FALSE(session.XDisplay().empty()) << "no XWayland";
  const std::string xBefore = XWindows(session);
  // XWayland is there for the taking: DISPLAY names it.
  ASSERT_TRUE(StartProgram(session, kWaylandBackend, session.XEnvironment())) << Log();
  const std::optional<Screen> s = session.Screenshot();
  ASSERT_TRUE(s);
  // In the middle of the screen: the frame's box at the output's centre.
  const int left = kOutputWidth / 2, top = kOutputHeight / 2, side = kFrameSide * c.drawn;
  const Box expected{left + kShapeLeft * c.drawn, top + kShapeTop * c.drawn,
                     left + kShapeRight * c.drawn, top + kShapeBottom * c.drawn};
  EXPECT_EQ(CharacterBox(*s), expected) << Log();
  // The desktop shows at the box's corners, where the shape cuts the frame away.
  for (const auto& [x, y] : {std::pair{left, top}, {left + side - 1, top}, {left, top + side - 1},
                             {left + side - 1, top + side - 1}})
    EXPECT_EQ(s->At(x, y), desktop) << x << ", " << y;
  // Inside its box every pixel is the character's or the desktop's: no key colour, no blend of
  // the two (a buffer the compositor scaled smoothly would show one; sway scales by whole
  // numbers in blocks).
  int stray = 0;
  for (int y = top; y < top + side; ++y)
    for (int x = left; x < left + side; ++x)
      if (s->At(x, y) != kCharacterColour && s->At(x, y) != desktop) ++stray;
  EXPECT_EQ(stray, 0);
  EXPECT_EQ(std::count(s->rgb.begin(), s->rgb.end(), kKeyColour), 0);
  // The badge in the top-left corner, as large as the characters are drawn.
  EXPECT_NE(s->At(7 * c.drawn, 7 * c.drawn), desktop);
  EXPECT_EQ(s->At(16 * c.drawn, 16 * c.drawn), desktop);
  // No X11 window of the program's: XWayland's root has the children it had before the start.
  // Nor any connection to XWayland: none of its clients is the program's process (the test's
  // own look is one, which shows the server names its clients' processes).
  EXPECT_NE(xBefore.find("children"), std::string::npos) << xBefore;
  EXPECT_EQ(XWindows(session), xBefore);
  const std::unique_ptr<e2e::XResources> clients = session.XClients();
  ASSERT_TRUE(clients->Ok()) << "no X-Resource 1.2 on " << session.XDisplay();
  const std::optional<e2e::ServerResources> mine = clients->Of(getpid());
  ASSERT_TRUE(mine);
  EXPECT_GE(mine->clients, 1);
  const std::optional<e2e::ServerResources> program = clients->Of(program_);
  ASSERT_TRUE(program);
  EXPECT_EQ(program->clients, 0);
}

std::string DrawingCaseName(const ::testing::TestParamInfo<std::tuple<CompositorKind, ScaleCase>>& info) {
  const ScaleCase& c = std::get<1>(info.param);
  return CompositorName(std::get<0>(info.param)) + "Output" + std::to_string(c.outputScale) +
         "Scale" + (*c.forcedScale ? c.forcedScale : "Auto");
}

// Scale=2 at scale 1: a buffer of twice the pixels, which the compositor shows at half.
const ScaleCase kScale1{1, "", 1}, kForced2AtScale1{1, "2", 1};
INSTANTIATE_TEST_SUITE_P(Sway, WaylandDrawingTest,
                         ::testing::Combine(::testing::Values(CompositorKind::Sway),
                                            ::testing::Values(kScale1, ScaleCase{2, "", 2}, kForced2AtScale1,
                                                              // Scale=1 at scale 2: sway doubles
                                                              // the buffer itself.
                                                              ScaleCase{2, "1", 2})),
                         DrawingCaseName);
// KWin at 200 % and 150 %, and sway at 150 %: wayland_scale_test.cpp.
INSTANTIATE_TEST_SUITE_P(Kwin, WaylandDrawingTest,
                         ::testing::Combine(::testing::Values(CompositorKind::Kwin),
                                            ::testing::Values(kScale1, kForced2AtScale1)),
                         DrawingCaseName);

// ---- motion and input, on each compositor

class WaylandInputTest : public WaylandBackendTest,
                         public ::testing::WithParamInterface<CompositorKind> {
 protected:
  void SetUp() override {
    session_ = Session::Make(GetParam());
    ASSERT_TRUE(session_->Ok()) << session_->Failure();
  }
  std::unique_ptr<Session> session_;
};

TEST_P(WaylandInputTest, TheCharacterWalks) {
  Session& session = *session_;
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "直線"}});
  ASSERT_TRUE(StartProgram(session)) << Log();
  const std::optional<Box> before = CharacterBox(*session.Screenshot());
  std::this_thread::sleep_for(1s);
  const std::optional<Box> after = CharacterBox(*session.Screenshot());
  ASSERT_TRUE(before && after);
  EXPECT_NE(*before, *after);
  // Still whole and of its size wherever it walked to (cut at an edge, it would be smaller).
  if (after->left > 0 && after->top > 0 && after->right < kOutputWidth && after->bottom < kOutputHeight) {
    EXPECT_EQ(after->right - after->left, kShapeRight - kShapeLeft);
  }
}

TEST_P(WaylandInputTest, AClickBesideTheCharacterReachesTheWindowBelow) {
  Session& session = *session_;
  // An ordinary window under the character, filling the output (sway tiles it so).
  const fs::path clicks = folder_->Path().string() + ".clicks";
  const pid_t window = session.Start({WISPLET_TEST_WINDOW, "204020"}, clicks.string());
  const auto ready = [&] { return ReadAll(clicks).find("ready") != std::string::npos; };
  for (int i = 0; i < 200 && !ready(); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(ready());
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "静止"}});
  ASSERT_TRUE(StartProgram(session)) << Log();
  const std::optional<Screen> s = session.Screenshot();
  ASSERT_TRUE(s);
  const int left = kOutputWidth / 2, top = kOutputHeight / 2;
  // The character above the window; the badge, an ordinary window's equal, under it.
  EXPECT_EQ(s->At(left + 16, top + 16), kCharacterColour);
  EXPECT_EQ(s->At(left, top), kWindowColour);
  EXPECT_EQ(s->At(7, 7), kWindowColour);

  // The box's corner, which the shape cuts away: the window below takes the click.
  ASSERT_TRUE(session.Pointer({"move", std::to_string(left + 1), std::to_string(top + 1), "down", "up"}));
  std::this_thread::sleep_for(200ms);
  EXPECT_NE(ReadAll(clicks).find("press " + std::to_string(left + 1) + " " + std::to_string(top + 1)),
            std::string::npos)
      << ReadAll(clicks);
  // The character itself takes its own.
  const std::size_t seen = ReadAll(clicks).size();
  ASSERT_TRUE(session.Pointer({"move", std::to_string(left + 16), std::to_string(top + 16), "down", "up"}));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(ReadAll(clicks).size(), seen) << ReadAll(clicks);
  testsupport::Stop(window);
  fs::remove(clicks);
}

TEST_P(WaylandInputTest, ADragMovesTheCharacterWithThePointer) {
  Session& session = *session_;
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "静止"}});
  ASSERT_TRUE(StartProgram(session)) << Log();
  // Each drag pressed on the character's core, one after the other from where the last left it.
  struct DragCase {
    const char* what;
    int dx, dy, steps;
    int nudge;  // then as many steps of a pixel right, once the character has caught up
    // Pressed the moment the pointer comes onto the character, and off it at once: a press read
    // late, with the pointer's coming, finds the pointer gone already, so the compositor must
    // keep the pointer on what was pressed.
    bool atOnce = false;
  };
  const DragCase drags[] = {
      // Past where the pointer leaves the character's first place.
      {"in steps, 150 right and 80 up", 150, -80, 10, 0},
      // The pointer leaves the character's surface at once, long before the character follows,
      // and comes back over it as it does.
      {"in one jump, 400 left and 300 down, and two pixels right", -400, 300, 1, 2},
      {"pressed as the pointer comes, at once in one jump 300 right and 200 up", 300, -200, 1, 0, true},
  };
  int left = kOutputWidth / 2, top = kOutputHeight / 2;
  for (const DragCase& d : drags) {
    // Onto the core from beside it: KWin tells a press where the pointer is on the surface as
    // of the pointer's last motion, though the surface moved since.
    std::vector<std::string> drag = {"move", std::to_string(left + 12), std::to_string(top + 16), "wait", "30",
                                     "move", std::to_string(left + 16), std::to_string(top + 16), "down"};
    if (d.atOnce)
      drag = {"move", std::to_string(left - 40), std::to_string(top + 16), "wait", "100",
              "move", std::to_string(left + 16), std::to_string(top + 16), "down"};
    for (int step = 1; step <= d.steps; ++step)
      drag.insert(drag.end(), {"wait", d.atOnce ? "0" : "30", "move",
                               std::to_string(left + 16 + d.dx * step / d.steps),
                               std::to_string(top + 16 + d.dy * step / d.steps)});
    for (int step = 1; step <= d.nudge; ++step)
      drag.insert(drag.end(), {"wait", "100", "move", std::to_string(left + 16 + d.dx + step),
                               std::to_string(top + 16 + d.dy)});
    drag.insert(drag.end(), {"wait", "100", "up"});
    ASSERT_TRUE(session.Pointer(drag));
    left += d.dx + d.nudge, top += d.dy;
    std::this_thread::sleep_for(200ms);
    const std::optional<Screen> s = session.Screenshot();
    ASSERT_TRUE(s);
    EXPECT_EQ(CharacterBox(*s), (Box{left + kShapeLeft, top + kShapeTop, left + kShapeRight, top + kShapeBottom}))
        << d.what << Log();
  }
}

// Takes screenshots until one shows what is looked for; whether one did, in two seconds or so.
bool ScreenShows(const Session& session, const std::function<bool(const Screen&)>& looked) {
  for (int i = 0; i < 100; ++i) {
    if (const std::optional<Screen> s = session.Screenshot(); s && looked(*s)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Manhattan distance between two places of the character.
int Distance(const Box& a, const Box& b) { return std::abs(a.left - b.left) + std::abs(a.top - b.top); }

// A full-screen window covers the characters (their layer is below it), and they hold still
// while it does: the compositor stops answering their frame callbacks, and the program's
// timers hold. Once the window leaves full screen they show again where they stood and walk
// on. With FullScreen=Show they stay in front of it.
TEST_P(WaylandInputTest, TheCharactersHoldStillUnderAFullScreenWindow) {
  Session& session = *session_;
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "直線"}});
  ASSERT_TRUE(StartProgram(session)) << Log();
  // Walking, the program wakes for every step; how far it walks in a second.
  EXPECT_GT(WakeUpsInASecond(program_), 10);
  const std::optional<Box> walkFrom = CharacterBox(*session.Screenshot());
  std::this_thread::sleep_for(1s);
  const std::optional<Box> uncovered = CharacterBox(*session.Screenshot());
  ASSERT_TRUE(walkFrom && uncovered);
  const int perSecond = Distance(*walkFrom, *uncovered);
  ASSERT_GT(perSecond, 0);

  const fs::path clicks = folder_->Path().string() + ".fullscreen";
  const pid_t window = session.Start({WISPLET_TEST_WINDOW, "204020", "fullscreen"}, clicks.string());
  const auto says = [&](const std::string& word) { return ReadAll(clicks).find(word) != std::string::npos; };
  for (int i = 0; i < 200 && !says("ready"); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(says("ready"));
  const auto coveredSince = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1s);
  const std::optional<Screen> covered = session.Screenshot();
  ASSERT_TRUE(covered);
  EXPECT_FALSE(CharacterBox(*covered));
  EXPECT_GT(std::count(covered->rgb.begin(), covered->rgb.end(), kWindowColour),
            kOutputWidth * kOutputHeight * 9 / 10);
  // Covered, it all but sleeps, within a few seconds (KWin answers a frame or two while its
  // full-screen window comes in).
  long wakeUps = WakeUpsInASecond(program_);
  for (int second = 0; second < 4 && wakeUps > 2; ++second) wakeUps = WakeUpsInASecond(program_);
  EXPECT_LE(wakeUps, 2) << Log();
  // And stays asleep, for as long as it takes the covered time past four seconds: twice as
  // long as the character could have walked before the program saw it covered.
  do {
    EXPECT_LE(WakeUpsInASecond(program_), 2) << Log();
  } while (std::chrono::steady_clock::now() - coveredSince < 4s);

  // Out of full screen: the window stays, an ordinary one below the characters' layer.
  ASSERT_EQ(kill(window, SIGUSR1), 0);
  for (int i = 0; i < 200 && !says("windowed"); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(says("windowed")) << ReadAll(clicks);
  std::optional<Box> back;
  for (int i = 0; i < 100 && !back; ++i) {
    if (const std::optional<Screen> shot = session.Screenshot()) back = CharacterBox(*shot);
    if (!back) std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(back) << "the character did not show again once the window left full screen";
  const double coveredSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - coveredSince).count();
  // Where it stood, give or take what it walked before the program saw it covered (well under
  // two seconds); walking all the while covered, it would be far off.
  EXPECT_LE(Distance(*uncovered, *back), 2 * perSecond)
      << "walked " << perSecond << " a second; covered " << coveredSeconds << " s";
  EXPECT_GT(WakeUpsInASecond(program_), 10);
  const std::optional<Box> later = CharacterBox(*session.Screenshot());
  ASSERT_TRUE(later);
  EXPECT_NE(*later, *back) << "the character did not walk on";
  testsupport::Stop(window);
  fs::remove(clicks);

  // With FullScreen=Show the characters stay in front of a full-screen window, and walk on.
  NewFolder();
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "直線"}});
  folder_->WriteSettings("WISPLET.ini", {{"Setting", "FullScreen", "Show"}});
  const fs::path coverLog = folder_->Path().string() + ".fullscreen";
  const pid_t cover = session.Start({WISPLET_TEST_WINDOW, "204020", "fullscreen"}, coverLog.string());
  ASSERT_TRUE(ScreenShows(session, [](const Screen& shot) {
    return std::count(shot.rgb.begin(), shot.rgb.end(), kWindowColour) > kOutputWidth * kOutputHeight * 9 / 10;
  })) << ReadAll(coverLog);
  ASSERT_TRUE(StartProgram(session)) << "not shown over the full-screen window " << Log();
  const std::optional<Box> shownOver = CharacterBox(*session.Screenshot());
  std::this_thread::sleep_for(500ms);
  const std::optional<Box> walkedOver = CharacterBox(*session.Screenshot());
  ASSERT_TRUE(shownOver && walkedOver);
  EXPECT_NE(*shownOver, *walkedOver) << "the character did not walk over the full-screen window";
  testsupport::Stop(cover);
  fs::remove(coverLog);
}

// Whether the process has the drawing module loaded.
bool DrawingLoaded(pid_t pid) {
  return ReadAll("/proc/" + std::to_string(pid) + "/maps").find("wisplet-drawing.so") != std::string::npos;
}

// The badge's menu: a popup at the pointer, which a click outside closes choosing nothing, the
// program going on. The drawing module is loaded when the pointer comes onto the badge, before
// the press, and without a word.
TEST_P(WaylandInputTest, TheBadgesMenuOpensAtThePointerAndAClickOutsideClosesIt) {
  Session& session = *session_;
  const std::uint32_t desktop = session.DesktopColour();
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "静止"}});
  ASSERT_TRUE(StartProgram(session)) << Log();
  const auto files = folder_->Files();
  EXPECT_FALSE(DrawingLoaded(program_));
  ASSERT_TRUE(session.Pointer({"move", "7", "7"}));
  bool loaded = false;
  for (int i = 0; i < 100 && !(loaded = DrawingLoaded(program_)); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(loaded) << "the pointer on the badge did not load the drawing module";
  ASSERT_TRUE(session.Pointer({"move", "7", "7", "right"}));
  // Right of and below the pointer, well inside the menu's first rows.
  const auto menuShows = [&] {
    const std::optional<Screen> s = session.Screenshot();
    return s && s->At(60, 30) != desktop && s->At(30, 60) != desktop;
  };
  bool shown = false;
  for (int i = 0; i < 100 && !(shown = menuShows()); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(shown) << Log();
  // Nothing of it above or left of the pointer.
  const std::optional<Screen> open = session.Screenshot();
  ASSERT_TRUE(open);
  EXPECT_EQ(open->At(300, 3), desktop);
  ASSERT_TRUE(session.Pointer({"move", "900", "600", "down", "up"}));
  bool closed = false;
  for (int i = 0; i < 100 && !(closed = !menuShows()); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(closed);
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(testsupport::WaitExit(program_, 0ms));
  EXPECT_EQ(folder_->Files(), files);
}

// ---- the menu's commands, by pointer and by keys, and the version dialog

// Longer than the menu's hover delay before a submenu opens.
constexpr int kSubmenuWaitMs = 500;
// The menu's border and highlight, as the drawing module paints them.
constexpr std::uint32_t kMenuBorder = 0x9A9A9A;
constexpr std::uint32_t kMenuHighlight = 0xD4E6FA, kMenuHighlightEdge = 0x8DBBEB;
// The menu opened at (7, 7): its first row (設定) starts below its border and padding. A
// separator, between each two of the first level's rows, is 9 pixels at 96 DPI.
constexpr int kFirstRowY = 22;
constexpr int kSeparatorHeight = 9;

// The first pixel of a pane's border on row y from x on, rightwards; -1 for none.
int BorderRightOf(const Screen& s, int x, int y) {
  for (; x < s.width; ++x)
    if (s.At(x, y) == kMenuBorder) return x;
  return -1;
}

// The last pixel of a pane's border on row y: the right edge of the menu's panes there; -1
// where no menu shows.
int MenuRightEdge(const Screen& s, int y) {
  for (int x = s.width - 1; x >= 0; --x)
    if (s.At(x, y) == kMenuBorder) return x;
  return -1;
}

// Opens the badge's menu at (7, 7) and chooses the entry at path with the pointer: a row's
// index on each level. Each submenu opens level with its parent's row, so its rows follow
// from there; the panes' edges and the rows' height are read off the screen. Each hover waits
// in the pointer tool for its submenu: sway takes the pointer away from the surfaces when the
// tool's virtual pointer goes, which the menu takes for the pointer leaving it, and a submenu
// not open by then stays closed.
::testing::AssertionResult ChooseWithPointer(const Session& session, const std::vector<int>& path) {
  const std::string hover = std::to_string(kSubmenuWaitMs);
  const auto text = [](int n) { return std::to_string(n); };
  // The menu shows before the pointer comes onto it: a press on the badge may be read a
  // motion tick late, and the pointer tool must not move ahead of the menu.
  if (!session.Pointer({"move", "7", "7", "right"})) return ::testing::AssertionFailure() << "the pointer tool failed";
  const std::uint32_t desktop = session.DesktopColour();
  if (!ScreenShows(session, [&](const Screen& s) { return s.At(60, 30) != desktop && s.At(30, 60) != desktop; }))
    return ::testing::AssertionFailure() << "the menu did not open";
  // 設定 hovered, its submenu open so that it stays lit once the tool's pointer goes: the
  // highlight, in the check marks' column, gives the rows' height.
  if (!session.Pointer({"move", "40", text(kFirstRowY), "wait", hover}))
    return ::testing::AssertionFailure() << "the pointer tool failed";
  int top = kFirstRowY, height = 0;
  const bool lit = ScreenShows(session, [&](const Screen& s) {
    const auto isLit = [&](int y) { return s.At(16, y) == kMenuHighlight || s.At(16, y) == kMenuHighlightEdge; };
    if (!isLit(kFirstRowY)) return false;
    int bottom = kFirstRowY;
    for (top = kFirstRowY; isLit(top - 1);) --top;
    while (isLit(bottom + 1)) ++bottom;
    height = bottom - top + 1;
    return true;
  });
  if (!lit || height < 20) return ::testing::AssertionFailure() << "no lit row of the menu (" << height << " pixels)";
  int x = 40, rowTop = top + path[0] * (height + kSeparatorHeight), paneFrom = 10;
  std::vector<std::string> steps = {"move", text(x), text(rowTop + height / 2)};
  for (std::size_t level = 1; level <= path.size(); ++level) {
    const bool last = level == path.size();
    steps.insert(steps.end(), {"wait", last ? "50" : hover});
    if (last) steps.insert(steps.end(), {"down", "up"});
    if (!session.Pointer(steps)) return ::testing::AssertionFailure() << "the pointer tool failed";
    if (last) break;
    // The submenu: the pane right of the parent's, on the parent's row.
    const int y = rowTop + height / 2;
    int edge = -1;
    const bool opened = ScreenShows(session, [&](const Screen& s) {
      edge = BorderRightOf(s, paneFrom, y);
      return edge >= 0 && BorderRightOf(s, edge + 3, y) >= 0;
    });
    if (!opened) return ::testing::AssertionFailure() << "no submenu opened on level " << level;
    paneFrom = edge + 3;
    x = edge + 30;
    rowTop += path[level] * height;
    steps = {"move", text(x), text(y), "wait", "50", "move", text(x), text(rowTop + height / 2)};
  }
  return ::testing::AssertionSuccess();
}

// The spots of one colour on the screen, outside the badge's corner: the box of each group of
// touching pixels.
std::vector<Box> Spots(const Screen& s, std::uint32_t colour) {
  std::vector<Box> spots;
  std::vector<bool> seen(s.rgb.size());
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * s.width + x;
      if (seen[at] || s.rgb[at] != colour || (x < 20 && y < 20)) continue;
      Box box{x, y, x + 1, y + 1};
      std::vector<std::pair<int, int>> todo = {{x, y}};
      seen[at] = true;
      while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        box.left = std::min(box.left, px), box.top = std::min(box.top, py);
        box.right = std::max(box.right, px + 1), box.bottom = std::max(box.bottom, py + 1);
        for (const auto& [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
          if (nx < 0 || ny < 0 || nx >= s.width || ny >= s.height) continue;
          const std::size_t n = static_cast<std::size_t>(ny) * s.width + nx;
          if (!seen[n] && s.rgb[n] == colour) seen[n] = true, todo.push_back({nx, ny});
        }
      }
      spots.push_back(box);
    }
  return spots;
}

using Settings = std::vector<std::array<std::string, 3>>;

// A command chosen from the badge's menu with the pointer, as the desktop tests on X11 choose
// it with the keys, and what it does: the characters that show after it (dot characters:
// Alpha's red, Beta's green), and the settings it writes.
struct CommandCase {
  const char* name;
  std::vector<int> path;
  Settings alpha, beta;  // Beta: no folder where empty
  std::uint32_t colour;
  int characters;
  bool walking;
  // file, section, key, value (UTF-8; the file holds code page 932)
  std::vector<std::array<std::string, 4>> written;
};

const Settings kStillOne = {{"Char", "Count", "1"}, {"Move", "Mode", "静止"}};
const CommandCase kCommandCases[] = {
    // 設定 ▸ 出現数 ▸ 3: three characters, at random places as the settings say.
    {"Count", {0, 0, 1}, {{"Char", "Count", "1"}, {"Move", "Mode", "静止"}, {"Location", "Mode", "乱数"}}, {},
     kCharacterColour, 3, false, {{"Alpha/WISPLET.ini", "Char", "Count", "3"}}},
    // 設定 ▸ 動き ▸ 直線: the still character walks.
    {"Motion", {0, 2, 1}, kStillOne, {}, kCharacterColour, 1, true,
     {{"Alpha/WISPLET.ini", "Move", "Mode", "直線"}}},
    // お気に入り ▸ Beta: Beta's three characters in place of Alpha's one, Beta remembered, and
    // Beta's own settings file completed.
    {"Folder", {1, 1}, kStillOne, {{"Char", "Count", "3"}, {"Move", "Mode", "静止"}, {"Location", "Mode", "乱数"}},
     kOtherColour, 3, false,
     {{"WISPLET.ini", "Setting", "Folder", "Beta"}, {"Beta/WISPLET.ini", "Char", "Count", "3"},
      {"Beta/WISPLET.ini", "Anim", "Mode", "普通"}}},
};

// The cases share one session of each compositor.
TEST_P(WaylandInputTest, TheMenusCommandsChosenWithThePointerWorkAndAreWritten) {
  Session& session = *session_;
  for (const CommandCase& c : kCommandCases) {
    SCOPED_TRACE(c.name);
    NewFolder();
    AddDotCharacter("Alpha", kCharacterColour, c.alpha);
    if (!c.beta.empty()) AddDotCharacter("Beta", kOtherColour, c.beta);
    ASSERT_TRUE(StartProgram(session)) << Log();
    ASSERT_TRUE(ChooseWithPointer(session, c.path)) << Log();
    // Once every setting is written, the screen shows what the command made.
    const auto written = [&] {
      for (const auto& [file, section, key, value] : c.written)
        if (e2e::SettingValue(folder_->ReadFile(file).value_or(""), section, key) != e2e::Cp932(value)) return false;
      return true;
    };
    for (int i = 0; i < 100 && !written(); ++i) std::this_thread::sleep_for(20ms);
    for (const auto& [file, section, key, value] : c.written)
      EXPECT_EQ(e2e::SettingValue(folder_->ReadFile(file).value_or(""), section, key), e2e::Cp932(value))
          << file << " [" << section << "] " << key << "\n" << folder_->ReadFile(file).value_or("");
    std::vector<Box> spots;
    EXPECT_TRUE(ScreenShows(session, [&](const Screen& s) {
      spots = Spots(s, c.colour);
      const bool whole = std::all_of(spots.begin(), spots.end(), [](const Box& b) {
        return b.right - b.left == kDot.width && b.bottom - b.top == kDot.height;
      });
      return whole && static_cast<int>(spots.size()) == c.characters &&
             (c.colour == kCharacterColour || Spots(s, kCharacterColour).empty());
    })) << spots.size() << " characters show" << Log();
    if (c.walking) {
      std::this_thread::sleep_for(1s);
      const std::optional<Screen> later = session.Screenshot();
      ASSERT_TRUE(later);
      const std::vector<Box> moved = Spots(*later, c.colour);
      ASSERT_EQ(moved.size(), spots.size());
      EXPECT_NE(moved, spots) << "the characters did not move";
    }
    EXPECT_EQ(Log(), "");
    EXPECT_FALSE(testsupport::WaitExit(program_, 0ms));
  }
}

// What a key leaves on the screen of the menu: the first level alone, a submenu open beside
// it, no menu at all; or no look.
enum class MenuAfter { Any, Alone, Submenu, Closed };

// A step's key, or in its stead a left click outside the menu, on the window (a click on the
// desktop would take the keyboard from every window, as on X11).
constexpr int kClickOutside = -1;

struct KeyStep {
  int key;
  MenuAfter after;
};

// The keys drive the menu as on X11. Escape closes one level at a time and chooses nothing;
// Down, Right (設定, 出現数), Right (1), Down (3), Enter chooses 3. However the menu closes, the
// window that had the keyboard before it opened has it again.
struct KeyCase {
  const char* name;
  std::vector<KeyStep> steps;
  const char* count;  // Count= in the settings afterwards
};

const KeyCase kKeyCases[] = {
    {"EscapeClosesALevelAtATime",
     {{KEY_DOWN, MenuAfter::Alone}, {KEY_RIGHT, MenuAfter::Submenu}, {KEY_ESC, MenuAfter::Alone},
      {KEY_ESC, MenuAfter::Closed}},
     "1"},
    {"AClickOutsideClosesIt", {{KEY_DOWN, MenuAfter::Alone}, {kClickOutside, MenuAfter::Closed}}, "1"},
    {"EnterChooses",
     {{KEY_DOWN, MenuAfter::Alone}, {KEY_RIGHT, MenuAfter::Submenu}, {KEY_RIGHT, MenuAfter::Any},
      {KEY_DOWN, MenuAfter::Any}, {KEY_ENTER, MenuAfter::Closed}},
     "3"},
};

// On sway through its virtual keyboard, on KWin through its fake input; one session of each,
// one program for the cases, and a small ordinary window in the middle of the output that has
// the keyboard.
TEST_P(WaylandInputTest, TheKeysDriveTheBadgesMenu) {
  Session& session = *session_;
  const fs::path windowLog = folder_->Path().string() + ".window";
  const pid_t window = session.Start({WISPLET_TEST_WINDOW, "204020", "small"}, windowLog.string());
  const auto windowSays = [&](const std::string& line) {
    return ReadAll(windowLog).find(line + "\n") != std::string::npos;
  };
  for (int i = 0; i < 200 && !windowSays("ready"); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(windowSays("ready"));
  MakeFolder(kStillOne);
  ASSERT_TRUE(StartProgram(session)) << Log();
  // The window has the keyboard before any menu.
  const std::string space = "key " + std::to_string(KEY_SPACE);
  ASSERT_TRUE(session.Pointer({"key", std::to_string(KEY_SPACE)}));
  for (int i = 0; i < 100 && !windowSays(space); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(windowSays(space)) << ReadAll(windowLog);
  // Each key a while after the last, for the test to see what it did meanwhile.
  constexpr int kKeyGapMs = 800;
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> commands = {WISPLET_TEST_POINTER, std::to_string(kOutputWidth),
                                         std::to_string(kOutputHeight), "move", "7", "7", "right", "wait", "300"};
    for (const KeyStep& step : c.steps) {
      if (step.key == kClickOutside)
        commands.insert(commands.end(), {"move", "500", "300", "down", "up"});
      else
        commands.insert(commands.end(), {"key", std::to_string(step.key)});
      commands.insert(commands.end(), {"wait", std::to_string(kKeyGapMs)});
    }
    // The menu closed, a key for the window.
    commands.insert(commands.end(), {"key", std::to_string(KEY_SPACE)});
    const fs::path toolLog = folder_->Path().string() + ".keys";
    const std::size_t windowSaid = ReadAll(windowLog).size();
    const pid_t keys = session.Start(commands, toolLog.string());
    int alone = -1;  // the menu's right edge with no submenu open
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const MenuAfter after = c.steps[i].after;
      if (after == MenuAfter::Any) continue;
      EXPECT_TRUE(ScreenShows(session, [&](const Screen& s) {
        const int edge = MenuRightEdge(s, kFirstRowY);
        if (after == MenuAfter::Closed) return edge < 0;
        if (after == MenuAfter::Submenu) return edge > alone + 20;
        if (alone < 0 && edge > 0) alone = edge;
        return edge > 0 && std::abs(edge - alone) <= 2;
      })) << "key " << i + 1 << "\n" << Log();
    }
    const std::optional<int> status = testsupport::WaitExit(keys, 20s);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadAll(toolLog);
    fs::remove(toolLog);
    EXPECT_EQ(e2e::SettingValue(folder_->ReadFile("Solo/WISPLET.ini").value_or(""), "Char", "Count"), c.count);
    // The menu's keys went to the menu, the last one to the window.
    const auto said = [&] { return ReadAll(windowLog).substr(windowSaid); };
    for (int i = 0; i < 100 && said().empty(); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(said(), space + "\n") << "the window's keys after the menu closed" << ReadAll(windowLog);
  }
  testsupport::Stop(window);
  fs::remove(windowLog);
  // The badge took the keyboard in the top layer while its menu was open; it is back under
  // ordinary windows now.
  const fs::path coverLog = folder_->Path().string() + ".cover";
  const pid_t cover = session.Start({WISPLET_TEST_WINDOW, "204020"}, coverLog.string());
  EXPECT_TRUE(ScreenShows(session, [](const Screen& s) { return s.At(7, 7) == kWindowColour; }))
      << "the badge stayed above an ordinary window";
  testsupport::Stop(cover);
  fs::remove(coverLog);
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(testsupport::WaitExit(program_, 0ms));
}

// The version dialog, chosen in the menu, opens centred on the output, modal; Escape leaves it
// open, Enter closes it, as its title strip's close button does. One session and one program
// for both ways.
TEST_P(WaylandInputTest, TheVersionDialogOpensCentredAndEnterOrItsCloseButtonClosesIt) {
  Session& session = *session_;
  const std::uint32_t desktop = session.DesktopColour();
  MakeFolder(kStillOne);
  ASSERT_TRUE(StartProgram(session)) << Log();
  // The dialog: the box of what is not the desktop, away from the badge and the character.
  const auto dialogBox = [&]() -> std::optional<Box> {
    const std::optional<Screen> shot = session.Screenshot();
    if (!shot) return std::nullopt;
    std::optional<Box> box;
    for (int y = 0; y < shot->height; ++y)
      for (int x = 0; x < shot->width; ++x) {
        if (shot->At(x, y) == desktop || (x < 20 && y < 20) || shot->At(x, y) == kCharacterColour) continue;
        if (!box) box = Box{x, y, x + 1, y + 1};
        box->left = std::min(box->left, x), box->top = std::min(box->top, y);
        box->right = std::max(box->right, x + 1), box->bottom = std::max(box->bottom, y + 1);
      }
    return box;
  };
  for (const bool byEnter : {true, false}) {
    SCOPED_TRACE(byEnter ? "Enter" : "the close button");
    // バージョン情報, the third row of the first level.
    ASSERT_TRUE(ChooseWithPointer(session, {2})) << Log();
    std::optional<Box> box;
    for (int i = 0; i < 100 && !(box = dialogBox()); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(box) << Log();
    EXPECT_NEAR((box->left + box->right) / 2.0, kOutputWidth / 2.0, 1.0) << *box;
    EXPECT_NEAR((box->top + box->bottom) / 2.0, kOutputHeight / 2.0, 1.0) << *box;
    if (byEnter) {
      ASSERT_TRUE(session.Pointer({"key", std::to_string(KEY_ESC), "wait", "300"}));
      EXPECT_EQ(dialogBox(), box) << "Escape closed the dialog";
      ASSERT_TRUE(session.Pointer({"key", std::to_string(KEY_ENTER)}));
    } else {
      // The close button: at the strip's right end, the strip some 30 pixels high at 96 DPI.
      ASSERT_TRUE(session.Pointer({"move", std::to_string(box->right - 15), std::to_string(box->top + 14),
                                   "wait", "50", "down", "up"}));
    }
    bool closed = false;
    for (int i = 0; i < 100 && !(closed = !dialogBox()); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(closed);
  }
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(testsupport::WaitExit(program_, 0ms));
}

// ---- which backend runs

// Where WAYLAND_DISPLAY names a compositor with the layer shell the program runs on it; else,
// or told so, on the X display (XWayland's: sway's session has one, KWin's none). --diagnose
// says which and why, and starts nothing.
TEST_P(WaylandInputTest, TheDesktopChoosesTheBackendAndDiagnoseSaysWhy) {
  Session& session = *session_;
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "静止"}});
  const bool kwin = GetParam() == CompositorKind::Kwin;
  const std::string x = session.XDisplay();
  const std::vector<std::string> withX = {"DISPLAY=" + x};
  const int x11Status = x.empty() ? 1 : 0;  // --diagnose ends with 1 where no X display opens
  const std::string why = "WAYLAND_DISPLAY=" + session.WaylandDisplay() +
                          " offers zwlr_layer_shell_v1 v" + (kwin ? "3" : "4") + ")\n";
  const std::string offers = "backend: wayland (" + why;
  const std::string output = kwin ? "Virtual-0" : "HEADLESS-1";
  struct Case {
    std::vector<std::string> arguments, environment;
    int status;
    std::vector<std::string> lines;  // the first line, then lines found anywhere in the output
  };
  // KWin offers fractional scales, sway 1.7 none.
  const std::string scale =
      kwin ? "the output's fractional scale 1, rounded half up" : "the output's integer scale 1";
  const Case diagnoses[] = {
      {{"--diagnose"},
       withX,
       0,
       {offers, "output: " + output + " 1280x800+0+0, scale 1, primary\n",
        "primary: " + output + " 1280x800+0+0 (" +
            (kwin ? "first in KDE's output order" : "at the desktop's top-left corner") + ")\n",
        "work area: 1280x800+0+0\n", "scale: 1 (" + scale + ")\n",
        kwin ? "characters: layer surfaces placed by their margins\n"
             : "characters: subsurfaces of one layer surface, which takes the presses on their cores (a wlroots "
               "compositor)\n",
        std::string("global: zwlr_layer_shell_v1 v") + (kwin ? "3" : "4") + "\n",
        "global: wl_shm v1\n"}},
      {{"--diagnose", "--backend", "wayland"},
       {},
       0,
       {"backend: wayland (--backend wayland: " + why}},
      {{"--diagnose", "--backend", "x11"},
       withX,
       x11Status,
       {"backend: x11 (--backend x11)\n", x.empty() ? "display opened: no" : "XWayland: yes\n"}},
      {{"--diagnose"}, {"WAYLAND_DISPLAY="}, 1, {"backend: x11 (WAYLAND_DISPLAY is not set)\n"}},
      {{"--diagnose", "--backend", "wayland"},
       {"WAYLAND_DISPLAY="},
       1,
       {"backend: wayland, which cannot run: cannot connect to the Wayland compositor: "
        "WAYLAND_DISPLAY is not set\n"}},
  };
  const std::vector<std::string> program = ProgramIn(folder_->Path());
  // Runs a case to its end; its output.
  const auto run = [&](const Case& c) {
    const std::string shown =
        ::testing::PrintToString(c.arguments) + ::testing::PrintToString(c.environment);
    fs::remove(folder_->LogPath());
    std::vector<std::string> argv = {program.front()};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const pid_t pid = session.Start(argv, folder_->LogPath().string(), c.environment);
    const std::optional<int> status = testsupport::WaitExit(pid, 10s);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == c.status)
        << shown << "\n" << Log();
    const std::string log = Log();
    fs::remove(folder_->LogPath());
    EXPECT_TRUE(log.starts_with(c.lines.front())) << shown << ":\n" << log;
    for (const std::string& line : c.lines)
      EXPECT_NE(log.find(line), std::string::npos) << shown << ": " << line << " in:\n" << log;
    return log;
  };
  session.GiveToUser(folder_->Path());
  const auto files = folder_->Files();
  for (const Case& c : diagnoses) run(c);
  // No lock taken, nothing written.
  EXPECT_EQ(folder_->Files(), files);
  // A start that cannot run says so in one line (after taking the lock), a bad value is a usage
  // error.
  const std::string unset =
      "wisplet: cannot connect to the Wayland compositor: WAYLAND_DISPLAY is not set\n";
  EXPECT_EQ(run({{"--backend", "wayland"}, {"WAYLAND_DISPLAY="}, 1, {unset}}), unset);
  run({{"--backend", "wayland9"},
       {},
       2,
       {"wisplet: --backend takes x11 or wayland, not wayland9\nUsage: wisplet"}});

  // Unforced, the program runs on the compositor: no X window of its own (xwininfo names the
  // program's windows by their WM_CLASS).
  const std::string kXWindowOfOurs = "(\"wisplet\" \"wisplet\")";
  ASSERT_TRUE(StartProgram(session, {}, withX)) << Log();
  if (!x.empty()) {
    const std::string windows = XWindows(session);
    EXPECT_NE(windows.find("children"), std::string::npos) << windows;
    EXPECT_EQ(windows.find(kXWindowOfOurs), std::string::npos) << windows;
  }
  testsupport::Stop(program_);
  program_ = -1;
  // Forced onto the X display, through XWayland, its windows are there.
  if (x.empty()) return;
  ASSERT_TRUE(StartProgram(session, {"--backend", "x11"}, withX)) << Log();
  EXPECT_NE(XWindows(session).find(kXWindowOfOurs), std::string::npos) << XWindows(session);
}

// ---- the compositor going away

TEST_P(WaylandInputTest, EndsWithoutAWordWhenTheCompositorGoes) {
  Session& session = *session_;
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "直線"}});
  ASSERT_TRUE(StartProgram(session)) << Log();
  const auto files = folder_->Files();
  session.End();
  const std::optional<int> status = testsupport::WaitExit(program_, 5s);
  ASSERT_TRUE(status);
  program_ = -1;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(folder_->Files(), files);
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandInputTest,
                         ::testing::Values(CompositorKind::Sway, CompositorKind::Kwin),
                         [](const auto& info) { return CompositorName(info.param); });

TEST(WaylandStartTest, SaysSoInOneLineWhenThereIsNoCompositor) {
  e2e::ProgramFolder folder;
  testsupport::SpawnOptions options;
  options.outputFile = folder.LogPath().string();
  options.environment = {"WAYLAND_DISPLAY=wisplet-no-such-compositor", "XDG_RUNTIME_DIR=" + folder.Path().string()};
  const pid_t pid = testsupport::Spawn(ProgramIn(folder.Path()), options);
  const std::optional<int> status = testsupport::WaitExit(pid, 10s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  EXPECT_EQ(ReadAll(folder.LogPath()),
            "wisplet: cannot connect to the Wayland compositor wisplet-no-such-compositor\n");
}

}  // namespace
}  // namespace wisplet::waylandtest

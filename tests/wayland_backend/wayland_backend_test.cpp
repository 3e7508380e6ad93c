// The wayland backend's program on headless sway and KWin: characters drawn cut to their shape as
// layer surfaces above ordinary windows, walking, clicks beside them reaching the window
// below, a drag, the drawing scale, and the end when the compositor goes.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e_program.h"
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
// The box of the character's pixels within the frame: left, top, right, bottom (exclusive).
constexpr int kShapeLeft = 2, kShapeTop = 8, kShapeRight = 30, kShapeBottom = 24;

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

// The box around the pixels of the character's colour, outside the badge's corner.
std::optional<Box> CharacterBox(const Screen& s) {
  std::optional<Box> box;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      if (s.At(x, y) != kCharacterColour || (x < 20 && y < 20)) continue;
      if (!box) box = Box{x, y, x + 1, y + 1};
      box->left = std::min(box->left, x), box->top = std::min(box->top, y);
      box->right = std::max(box->right, x + 1), box->bottom = std::max(box->bottom, y + 1);
    }
  return box;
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

std::string CompositorName(CompositorKind kind) { return kind == CompositorKind::Kwin ? "Kwin" : "Sway"; }

class WaylandBackendTest : public ::testing::Test {
 protected:
  // A program folder with the one character and its settings (UTF-8 entries).
  void MakeFolder(const std::vector<std::array<std::string, 3>>& settings) {
    e2e::FramePicture frame;
    frame.width = frame.height = kFrameSide;
    frame.key = kKeyColour;
    frame.parts = {{kCore, kCharacterColour}, {kBar, kCharacterColour}};
    folder_.AddCharacter("Solo", {{"1.bmp", e2e::PictureFormat::Bmp, frame}});
    folder_.WriteSettings("Solo/WISPLET.ini", settings);
  }

  // Starts the program in the session and waits until its character shows.
  bool StartProgram(Session& session) {
    const fs::path copy = folder_.Path() / "wisplet-wayland";
    e2e::CopyProgram(WISPLET_WAYLAND_PROGRAM, folder_.Path());
    session.GiveToUser(folder_.Path());
    program_ = session.Start({copy.string()}, folder_.LogPath().string());
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      if (const auto s = session.Screenshot(); s && CharacterBox(*s)) return true;
      if (testsupport::WaitExit(program_, 0ms)) return false;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  void TearDown() override { testsupport::Stop(program_); }

  std::string Log() const { return ReadAll(folder_.LogPath()); }

  // XWayland's top-level windows, as xwininfo lists them.
  std::string XWindows(const Session& session) const {
    const fs::path tree = folder_.Path().string() + ".xwininfo";
    fs::remove(tree);
    const pid_t info = session.Start({"xwininfo", "-root", "-children", "-display", session.XDisplay()},
                                     tree.string());
    testsupport::WaitExit(info, 10s);
    const std::string text = ReadAll(tree);
    fs::remove(tree);
    return text;
  }

  e2e::ProgramFolder folder_;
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
  const std::unique_ptr<Session> made = Session::Make(std::get<0>(GetParam()), c.outputScale);
  Session& session = *made;
  ASSERT_TRUE(session.Ok()) << session.Failure();
  const std::uint32_t desktop = session.DesktopColour();
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "静止"}});
  if (*c.forcedScale != '\0') folder_.WriteSettings("WISPLET.ini", {{"Setting", "Scale", c.forcedScale}});
  const std::string xBefore = session.XDisplay().empty() ? "" : XWindows(session);
  ASSERT_TRUE(StartProgram(session)) << Log();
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
  if (!session.XDisplay().empty()) {
    EXPECT_NE(xBefore.find("children"), std::string::npos) << xBefore;
    EXPECT_EQ(XWindows(session), xBefore);
  }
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
  const fs::path clicks = folder_.Path().string() + ".clicks";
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
  const int left = kOutputWidth / 2, top = kOutputHeight / 2;
  // Pressed on its core, dragged in steps 150 right and 80 up, past where the pointer leaves
  // the character's first place.
  std::vector<std::string> drag = {"move", std::to_string(left + 16), std::to_string(top + 16), "down"};
  for (int step = 1; step <= 10; ++step)
    drag.insert(drag.end(), {"wait", "30", "move", std::to_string(left + 16 + 15 * step),
                             std::to_string(top + 16 - 8 * step)});
  drag.insert(drag.end(), {"wait", "100", "up"});
  ASSERT_TRUE(session.Pointer(drag));
  std::this_thread::sleep_for(200ms);
  const std::optional<Screen> s = session.Screenshot();
  ASSERT_TRUE(s);
  EXPECT_EQ(CharacterBox(*s), (Box{left + 150 + kShapeLeft, top - 80 + kShapeTop,
                                   left + 150 + kShapeRight, top - 80 + kShapeBottom}))
      << Log();
}

TEST_P(WaylandInputTest, TheCharactersHoldStillUnderAFullScreenWindow) {
  Session& session = *session_;
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "直線"}});
  ASSERT_TRUE(StartProgram(session)) << Log();
  // Walking, the program wakes for every step.
  EXPECT_GT(WakeUpsInASecond(program_), 10);
  const fs::path clicks = folder_.Path().string() + ".fullscreen";
  const pid_t window = session.Start({WISPLET_TEST_WINDOW, "204020", "fullscreen"}, clicks.string());
  const auto ready = [&] { return ReadAll(clicks).find("ready") != std::string::npos; };
  for (int i = 0; i < 200 && !ready(); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(ready());
  std::this_thread::sleep_for(1s);
  const std::optional<Screen> covered = session.Screenshot();
  ASSERT_TRUE(covered);
  EXPECT_FALSE(CharacterBox(*covered));
  // Covered, it all but sleeps, within a few seconds (KWin answers a frame or two while its
  // full-screen window comes in).
  long wakeUps = WakeUpsInASecond(program_);
  for (int second = 0; second < 4 && wakeUps > 2; ++second) wakeUps = WakeUpsInASecond(program_);
  EXPECT_LE(wakeUps, 2) << Log();
  testsupport::Stop(window);
  fs::remove(clicks);
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(WakeUpsInASecond(program_), 10);
  const std::optional<Screen> back = session.Screenshot();
  ASSERT_TRUE(back);
  EXPECT_TRUE(CharacterBox(*back));
}

// The badge's menu: a popup at the pointer, which a click outside closes choosing nothing, the
// program going on.
TEST_P(WaylandInputTest, TheBadgesMenuOpensAtThePointerAndAClickOutsideClosesIt) {
  Session& session = *session_;
  const std::uint32_t desktop = session.DesktopColour();
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "静止"}});
  ASSERT_TRUE(StartProgram(session)) << Log();
  const auto files = folder_.Files();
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
  EXPECT_EQ(folder_.Files(), files);
}

// Longer than the menu's hover delay before a submenu opens.
constexpr int kSubmenuWaitMs = 500;
// The menu's border and highlight, as the drawing module paints them.
constexpr std::uint32_t kMenuBorder = 0x9A9A9A;
constexpr std::uint32_t kMenuHighlight = 0xD4E6FA, kMenuHighlightEdge = 0x8DBBEB;

// The first pixel of a pane's border on row y from x on, rightwards; -1 for none.
int BorderRightOf(const Screen& s, int x, int y) {
  for (; x < s.width; ++x)
    if (s.At(x, y) == kMenuBorder) return x;
  return -1;
}

// Chosen with the mouse, 設定 ▸ 出現数 ▸ 3 sets the count, and the character settings file says
// so. Each submenu opens level with its parent's row, so the panes' rows share the first row's
// line; the panes' edges and the row height are read off the screen.
TEST_P(WaylandInputTest, TheMouseChoosesACountInTheBadgesMenu) {
  Session& session = *session_;
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "静止"}});
  ASSERT_TRUE(StartProgram(session)) << Log();
  // The menu at (7, 7): its first row (設定) starts below its border and padding.
  constexpr int kRowY = 22;
  // Each hover waits in the pointer tool for its submenu: sway takes the pointer away from the
  // surfaces when the tool's virtual pointer goes, which the menu takes for the pointer
  // leaving it, and a submenu not open by then stays closed.
  const std::string kHover = std::to_string(kSubmenuWaitMs);
  ASSERT_TRUE(session.Pointer({"move", "7", "7", "right", "wait", "100", "move", "40", std::to_string(kRowY), "wait", kHover}));
  // Waits until the pane right of x shows its border on the row, and gives its place.
  const auto paneRightOf = [&](int x) {
    for (int i = 0; i < 100; ++i) {
      if (const std::optional<Screen> s = session.Screenshot()) {
        const int edge = BorderRightOf(*s, x, kRowY);
        if (edge >= 0 && BorderRightOf(*s, edge + 3, kRowY) >= 0) return edge;
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  };
  const int first = paneRightOf(10);  // the menu's right border, with 設定's submenu beside it
  ASSERT_GE(first, 0) << Log();
  // The row's height: the highlight on 設定, in the check marks' column.
  const std::optional<Screen> s = session.Screenshot();
  ASSERT_TRUE(s);
  const auto lit = [&](int y) {
    return s->At(16, y) == kMenuHighlight || s->At(16, y) == kMenuHighlightEdge;
  };
  ASSERT_TRUE(lit(kRowY));
  int top = kRowY, bottom = kRowY;
  while (lit(top - 1)) --top;
  while (lit(bottom + 1)) ++bottom;
  const int rowHeight = bottom - top + 1;
  ASSERT_GE(rowHeight, 20);
  // 出現数, the submenu's first row, then its submenu: 1, 3, 5.
  ASSERT_TRUE(session.Pointer({"move", std::to_string(first + 40), std::to_string(kRowY), "wait", kHover}));
  const int second = paneRightOf(first + 3);
  ASSERT_GE(second, 0) << Log();
  const std::string x = std::to_string(second + 30);
  ASSERT_TRUE(session.Pointer({"move", x, std::to_string(kRowY), "wait", "50", "move", x,
                               std::to_string(top + rowHeight + rowHeight / 2), "wait", "50", "down", "up"}));
  const fs::path settings = folder_.Path() / "Solo" / "WISPLET.ini";
  const auto saysThree = [&] { return ReadAll(settings).find("Count=3") != std::string::npos; };
  for (int i = 0; i < 100 && !saysThree(); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(saysThree()) << ReadAll(settings) << Log();
  EXPECT_FALSE(testsupport::WaitExit(program_, 0ms));
}

// The keys drive the menu as on X11: Down, Right (設定, 出現数), Right (1), Down (3), Enter. The
// tests can send keys only through KWin's fake input (sway's virtual keyboard wants a keymap).
TEST_P(WaylandInputTest, TheKeysChooseACountInTheBadgesMenu) {
  if (GetParam() != CompositorKind::Kwin) GTEST_SKIP() << "no keys from the tests' tool here";
  Session& session = *session_;
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "静止"}});
  ASSERT_TRUE(StartProgram(session)) << Log();
  std::vector<std::string> commands = {"move", "7", "7", "right", "wait", "200"};
  for (const int key : {KEY_DOWN, KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_ENTER})
    commands.insert(commands.end(), {"key", std::to_string(key), "wait", "100"});
  ASSERT_TRUE(session.Pointer(commands));
  const fs::path settings = folder_.Path() / "Solo" / "WISPLET.ini";
  const auto saysThree = [&] { return ReadAll(settings).find("Count=3") != std::string::npos; };
  for (int i = 0; i < 100 && !saysThree(); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(saysThree()) << ReadAll(settings) << Log();
}

// The version dialog, chosen in the menu, opens centred on the output; Enter closes it where the
// tests can send keys (KWin), its title strip's close button elsewhere.
TEST_P(WaylandInputTest, TheVersionDialogOpensCentredAndEnterOrItsCloseButtonClosesIt) {
  Session& session = *session_;
  const std::uint32_t desktop = session.DesktopColour();
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "静止"}});
  ASSERT_TRUE(StartProgram(session)) << Log();
  // 設定 highlighted for the row height (its submenu open, so that it stays so once the tool's
  // pointer goes), then バージョン情報: two rows and two separators below.
  constexpr int kRowY = 22;
  ASSERT_TRUE(session.Pointer({"move", "7", "7", "right", "wait", "100", "move", "40",
                               std::to_string(kRowY), "wait", std::to_string(kSubmenuWaitMs)}));
  std::optional<Screen> s;
  const auto lit = [&](int y) {
    return s->At(16, y) == kMenuHighlight || s->At(16, y) == kMenuHighlightEdge;
  };
  for (int i = 0; i < 100; ++i) {
    s = session.Screenshot();
    if (s && lit(kRowY)) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(s && lit(kRowY)) << Log();
  int top = kRowY, bottom = kRowY;
  while (lit(top - 1)) --top;
  while (lit(bottom + 1)) ++bottom;
  const int rowHeight = bottom - top + 1;
  // A separator is 9 pixels at 96 DPI.
  const int versionY = top + 2 * rowHeight + 2 * 9 + rowHeight / 2;
  ASSERT_TRUE(session.Pointer({"move", "40", std::to_string(versionY), "wait", "50", "down", "up"}));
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
  std::optional<Box> box;
  for (int i = 0; i < 100 && !(box = dialogBox()); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(box) << Log();
  EXPECT_NEAR((box->left + box->right) / 2.0, kOutputWidth / 2.0, 1.0) << *box;
  EXPECT_NEAR((box->top + box->bottom) / 2.0, kOutputHeight / 2.0, 1.0) << *box;
  if (GetParam() == CompositorKind::Kwin) {
    // KWin's fake input has keys: Escape does nothing, Enter presses OK.
    ASSERT_TRUE(session.Pointer({"key", std::to_string(KEY_ESC), "wait", "200"}));
    EXPECT_TRUE(dialogBox());
    ASSERT_TRUE(session.Pointer({"key", std::to_string(KEY_ENTER)}));
  } else {
    // The close button: at the strip's right end, the strip some 30 pixels high at 96 DPI.
    ASSERT_TRUE(session.Pointer({"move", std::to_string(box->right - 15), std::to_string(box->top + 14),
                                 "wait", "50", "down", "up"}));
  }
  bool closed = false;
  for (int i = 0; i < 100 && !(closed = !dialogBox()); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(closed);
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(testsupport::WaitExit(program_, 0ms));
}

// ---- the compositor going away

TEST_P(WaylandInputTest, EndsWithoutAWordWhenTheCompositorGoes) {
  Session& session = *session_;
  MakeFolder({{"Char", "Count", "1"}, {"Move", "Mode", "直線"}});
  ASSERT_TRUE(StartProgram(session)) << Log();
  const auto files = folder_.Files();
  session.End();
  const std::optional<int> status = testsupport::WaitExit(program_, 5s);
  ASSERT_TRUE(status);
  program_ = -1;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(folder_.Files(), files);
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandInputTest,
                         ::testing::Values(CompositorKind::Sway, CompositorKind::Kwin),
                         [](const auto& info) { return CompositorName(info.param); });

TEST(WaylandStartTest, SaysSoInOneLineWhenThereIsNoCompositor) {
  e2e::ProgramFolder folder;
  const fs::path copy = folder.Path() / "wisplet-wayland";
  fs::copy_file(WISPLET_WAYLAND_PROGRAM, copy);
  testsupport::SpawnOptions options;
  options.outputFile = folder.LogPath().string();
  options.environment = {"WAYLAND_DISPLAY=wisplet-no-such-compositor", "XDG_RUNTIME_DIR=" + folder.Path().string()};
  const pid_t pid = testsupport::Spawn({copy.string()}, options);
  const std::optional<int> status = testsupport::WaitExit(pid, 10s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  EXPECT_EQ(ReadAll(folder.LogPath()),
            "wisplet: cannot connect to the Wayland compositor wisplet-no-such-compositor\n");
}

}  // namespace
}  // namespace wisplet::waylandtest

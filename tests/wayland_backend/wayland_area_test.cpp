// The wayland backend's screen on headless sway and KWin: the bounce floor above the panels'
// exclusive zones, the characters brought onto a new primary when outputs come and go, and a
// pressed character in front of the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "e2e_program.h"
#include "screen_box.h"
#include "session.h"
#include "test_process.h"

namespace wisplet::waylandtest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One frame whose 32 x 32 shape has its left half of one colour and its right half of
// another, so that where two characters overlap half on half the colour tells which is in
// front.
constexpr std::uint32_t kLeftColour = 0xC83232, kRightColour = 0x3232C8;
constexpr std::uint32_t kPanelColour = 0x404040;
constexpr int kSide = 32;

// The box around the characters' pixels, outside the badge's corner.
std::optional<Box> CharactersBox(const Screen& s) {
  return BoxOf(s, [](int x, int y, std::uint32_t c) {
    return (c == kLeftColour || c == kRightColour) && BesideTheBadge(x, y);
  });
}

// The characters shown whole, by their top-left corners: a left half's block with a right
// half's beside it.
std::vector<std::pair<int, int>> WholeCharacters(const Screen& s) {
  std::vector<std::pair<int, int>> found;
  const auto block = [&s](int x0, int y0, std::uint32_t colour) {
    for (int y = y0; y < y0 + kSide; ++y)
      for (int x = x0; x < x0 + kSide / 2; ++x)
        if (s.At(x, y) != colour) return false;
    return true;
  };
  for (int y = 0; y + kSide <= s.height; ++y)
    for (int x = 0; x + kSide <= s.width; ++x)
      if (s.At(x, y) == kLeftColour && (x == 0 || s.At(x - 1, y) != kLeftColour) &&
          (y == 0 || s.At(x, y - 1) != kLeftColour) && block(x, y, kLeftColour) &&
          block(x + kSide / 2, y, kRightColour))
        found.emplace_back(x, y);
  return found;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where WISPLET_E2E_SHOTS names a folder, a screenshot is kept there as a PPM file.
void KeepShot(const Screen& s, const std::string& name) {
  const char* folder = std::getenv("WISPLET_E2E_SHOTS");
  if (folder == nullptr) return;
  std::ofstream out(fs::path(folder) / (name + ".ppm"), std::ios::binary);
  out << "P6\n" << s.width << " " << s.height << "\n255\n";
  for (const std::uint32_t c : s.rgb) out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
}

std::string CompositorName(CompositorKind kind) { return kind == CompositorKind::Kwin ? "Kwin" : "Sway"; }

class WaylandAreaTest : public ::testing::Test {
 protected:
  void MakeSession(CompositorKind kind, int outputs = 1) {
    session_ = Session::Make(kind, 1, false, outputs);
    ASSERT_TRUE(session_->Ok()) << session_->Failure();
  }

  void MakeFolder(const std::string& count, const std::string& mode) {
    e2e::FramePicture frame;
    // A row of the key colour above the halves: the top-left pixel names the key.
    frame.width = kSide;
    frame.height = kSide + 1;
    frame.key = 0xFF00FF;
    frame.parts = {{{0, 1, kSide / 2, kSide}, kLeftColour}, {{kSide / 2, 1, kSide / 2, kSide}, kRightColour}};
    folder_.AddCharacter("Halves", {{"1.bmp", e2e::PictureFormat::Bmp, frame}});
    folder_.WriteSettings("Halves/WISPLET.ini", {{"Char", "Count", count}, {"Move", "Mode", mode}});
  }

  // Starts the program and waits until a character shows.
  bool StartProgram() {
    const fs::path copy = folder_.Path() / "wisplet";
    e2e::CopyProgram(WISPLET_PROGRAM, folder_.Path());
    session_->GiveToUser(folder_.Path());
    program_ = session_->Start({copy.string(), "--backend", "wayland"}, folder_.LogPath().string());
    return WaitFor([&](const Screen& s) { return CharactersBox(s).has_value(); }) &&
           !testsupport::WaitExit(program_, 0ms);
  }

  // Starts a client that writes "ready" once shown, and waits for that.
  pid_t StartReady(const std::vector<std::string>& argv, const std::string& name) {
    const fs::path out = folder_.Path().string() + "." + name;
    const pid_t pid = session_->Start(argv, out.string());
    for (int i = 0; i < 200 && ReadAll(out).find("ready") == std::string::npos; ++i)
      std::this_thread::sleep_for(20ms);
    EXPECT_NE(ReadAll(out).find("ready"), std::string::npos) << name;
    clients_.push_back(pid);
    return pid;
  }

  // Screenshots until one satisfies the check (5 s at most).
  bool WaitFor(const std::function<bool(const Screen&)>& check) {
    for (int i = 0; i < 100; ++i) {
      if (const std::optional<Screen> s = session_->Screenshot(); s && check(*s)) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  void TearDown() override {
    testsupport::Stop(program_);
    for (const pid_t pid : clients_) testsupport::Stop(pid);
  }

  std::string Log() const { return ReadAll(folder_.LogPath()); }

  std::unique_ptr<Session> session_;
  e2e::ProgramFolder folder_;
  pid_t program_ = -1;
  std::vector<pid_t> clients_;
};

// ---- the bounce floor

// The floor line lies at the work area's height from the screen's top, as the system metrics
// put it on Windows and X11: the output's height less what the panels reserve, wherever they
// are. The character spawns with its bottom at 433, below each floor here, so its first step
// puts it on the floor and it jumps from there.
struct FloorCase {
  const char* name;
  int topPanel, bottomPanel;  // exclusive zones; 0: none
  bool panelsFirst;           // the panels are there before the program starts, else come after
  int plasmaPanel = 0;        // the height of a Plasma panel at the bottom (KWin); 0: none
  // How long the floor may take to follow a panel that comes: KWin tells a layer surface
  // nothing of a Plasma panel, and the program looks again every 3 s.
  int followMs = 200;
};

class WaylandFloorTest : public WaylandAreaTest,
                         public ::testing::WithParamInterface<std::tuple<CompositorKind, FloorCase>> {};

TEST_P(WaylandFloorTest, TheCharacterBouncesAboveThePanels) {
  const FloorCase c = std::get<1>(GetParam());
  MakeSession(std::get<0>(GetParam()));
  MakeFolder("1", "跳ねる");
  const auto panels = [&] {
    if (c.topPanel > 0) StartReady({WISPLET_TEST_PANEL, "top", std::to_string(c.topPanel), "404040"}, "top");
    if (c.bottomPanel > 0)
      StartReady({WISPLET_TEST_PANEL, "bottom", std::to_string(c.bottomPanel), "404040"}, "bottom");
    if (c.plasmaPanel > 0)
      StartReady({WISPLET_TEST_PANEL, "plasma-bottom", std::to_string(c.plasmaPanel), "404040"}, "plasma");
  };
  if (c.panelsFirst) panels();
  ASSERT_TRUE(StartProgram()) << Log();
  if (!c.panelsFirst) panels();
  const int floor = kOutputHeight - c.topPanel - c.bottomPanel - c.plasmaPanel;
  // Jumping at 50 to 149 twips a tick, it stays on the screen for the first second. Its first
  // step puts it on the floor; on a loaded machine that step may come late, so the samples
  // begin once it has been seen there (or after 5 s, when they show where it is).
  std::this_thread::sleep_for(std::chrono::milliseconds(c.followMs));
  const auto onFloor = [&] {
    const std::optional<Screen> s = session_->Screenshot();
    const std::optional<Box> box = s ? CharactersBox(*s) : std::nullopt;
    return box && box->bottom <= floor;
  };
  for (const auto end = std::chrono::steady_clock::now() + 5s; !onFloor() && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(50ms);
  int seen = 0;
  for (int i = 0; i < 10; ++i) {
    const std::optional<Screen> s = session_->Screenshot();
    ASSERT_TRUE(s);
    const std::optional<Box> box = CharactersBox(*s);
    if (!box) continue;
    ++seen;
    EXPECT_LE(box->bottom, floor) << *box;
    // A high jump may take it past the top of the screen for a moment (the floor is the
    // point here); below the top it shows whole.
    if (box->top > 0) EXPECT_EQ(box->bottom - box->top, kSide) << *box;
    if (i == 0) KeepShot(*s, "floor-" + std::string(c.name) + "-" + CompositorName(std::get<0>(GetParam())));
    std::this_thread::sleep_for(80ms);
  }
  // Past the top of the screen it shows nowhere for a moment; through the floor it would
  // never come back.
  EXPECT_GT(seen, 0) << Log();
  EXPECT_EQ(Log(), "");
}

const FloorCase kFloorCases[] = {
    {"BottomPanelComing", 0, 400, false},
    {"TopAndBottomPanels", 100, 300, true},
};

std::string FloorCaseName(const ::testing::TestParamInfo<std::tuple<CompositorKind, FloorCase>>& info) {
  return CompositorName(std::get<0>(info.param)) + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandFloorTest,
                         ::testing::Combine(::testing::Values(CompositorKind::Sway, CompositorKind::Kwin),
                                            ::testing::ValuesIn(kFloorCases)),
                         FloorCaseName);
// Plasma's own panel is no layer surface but a window of its panel role, which KWin alone
// knows.
INSTANTIATE_TEST_SUITE_P(Kwin, WaylandFloorTest,
                         ::testing::Combine(::testing::Values(CompositorKind::Kwin),
                                            ::testing::Values(FloorCase{"PlasmaPanelComing", 0, 0, false, 400, 3500})),
                         FloorCaseName);

// ---- outputs that come and go (sway: a headless output made and moved through its IPC; sway
// 1.7 cannot disable a headless output, so one that goes is one moved away; KWin: below)

TEST_F(WaylandAreaTest, CharactersFollowThePrimaryAsOutputsComeAndMove) {
  MakeSession(CompositorKind::Sway);
  MakeFolder("1", "静止");
  ASSERT_TRUE(StartProgram()) << Log();
  const Session& session = *session_;
  const auto output = [&](const std::string& name, int x) {
    return session.Run({"swaymsg", "output", name, "resolution", "1280x800", "position", std::to_string(x), "0"});
  };
  constexpr std::uint32_t kFirstBackground = 0x3A6EA5;
  constexpr int kTop = kOutputHeight / 2 + 1;  // the shape's first row
  const Box middle{kOutputWidth / 2, kTop, kOutputWidth / 2 + kSide, kTop + kSide};
  std::optional<Screen> last;
  const auto shows = [&](int width, const Box& box, const std::string& shot) {
    const bool ok = WaitFor([&](const Screen& s) {
      last = s;
      // The badge in the primary's corner, as the screenshot starts at the desktop's.
      return s.width == width && CharactersBox(s) == box && s.At(7, 7) != s.At(30, 30);
    });
    if (last) KeepShot(*last, shot);
    return ok;
  };
  // A second output right of the first: the first stays the primary, the character in its
  // middle.
  ASSERT_TRUE(session.Run({"swaymsg", "create_output"}));
  ASSERT_TRUE(output("HEADLESS-2", kOutputWidth));
  EXPECT_TRUE(shows(2 * kOutputWidth, middle, "outputs-second-added"))
      << (last ? ::testing::PrintToString(CharactersBox(*last)) : "") << Log();
  // The two change places: the second, now at the desktop's top-left corner, is the primary,
  // and the character's surface is made afresh on it, inside it (in its middle, where the
  // character's place on the desktop now is, or at its right edge, where sway moved the first
  // away before the second came to the corner).
  ASSERT_TRUE(session.Run({"swaymsg", "output HEADLESS-1 position 1280 0, output HEADLESS-2 position 0 0"}));
  const auto onSecond = [&](const Screen& s) {
    last = s;
    const std::optional<Box> box = CharactersBox(s);
    return s.width == 2 * kOutputWidth && s.At(kOutputWidth + 300, 300) == kFirstBackground && box &&
           box->right <= kOutputWidth && box->right - box->left == kSide && box->top == kTop &&
           s.At(7, 7) != s.At(30, 30);
  };
  EXPECT_TRUE(WaitFor(onSecond)) << (last ? ::testing::PrintToString(CharactersBox(*last)) : "") << Log();
  if (last) KeepShot(*last, "outputs-swapped");
  // The second goes away to the right of the first, which is the primary again: the
  // character, stranded where it went, comes just inside the first's nearest edge, the left.
  ASSERT_TRUE(output("HEADLESS-2", 3 * kOutputWidth));
  EXPECT_TRUE(shows(3 * kOutputWidth, (Box{0, kTop, kSide, kTop + kSide}), "outputs-second-gone"))
      << (last ? ::testing::PrintToString(CharactersBox(*last)) : "") << Log();
  EXPECT_FALSE(testsupport::WaitExit(program_, 0ms));
  EXPECT_EQ(Log(), "");
}

// KWin makes its outputs only at its start, so its session has two side by side, which KDE's
// output management turns off, on and moves; the primary is the first in KDE's order, wherever
// it lies.
TEST_F(WaylandAreaTest, CharactersFollowThePrimaryAsKwinsOutputsGoComeAndMove) {
  MakeSession(CompositorKind::Kwin, 2);
  MakeFolder("1", "静止");
  ASSERT_TRUE(StartProgram()) << Log();
  const Session& session = *session_;
  constexpr int kTop = kOutputHeight / 2 + 1;  // the shape's first row
  std::optional<Screen> last;
  // The screenshot spans the outputs there are, from the desktop's top-left corner. The badge
  // shows along the primary's top edge (from primaryX on), where it comes in as a character
  // does, and on no other output.
  const std::uint32_t desktop = session.DesktopColour();
  const auto shows = [&](int width, const Box& box, const std::string& shot, int primaryX = 0) {
    const bool ok = WaitFor([&](const Screen& s) {
      last = s;
      if (s.width != width || CharactersBox(s) != box) return false;
      bool badge = false;
      for (int x = 0; x < s.width; ++x) {
        const bool onPrimary = x >= primaryX && x < primaryX + kOutputWidth;
        if (s.At(x, 7) == desktop) continue;
        if (!onPrimary) return false;
        badge = true;
      }
      return badge;
    });
    if (last) KeepShot(*last, shot);
    return ok;
  };
  const auto change = [&](const std::vector<std::string>& commands) {
    std::vector<std::string> argv = {WISPLET_TEST_OUTPUT};
    argv.insert(argv.end(), commands.begin(), commands.end());
    return session.Run(argv);
  };
  const auto seen = [&] { return last ? ::testing::PrintToString(CharactersBox(*last)) : std::string(); };
  // The first, at the corner, is the primary: the character in its middle.
  EXPECT_TRUE(shows(2 * kOutputWidth, (Box{kOutputWidth / 2, kTop, kOutputWidth / 2 + kSide, kTop + kSide}),
                    "kwin-outputs-two"))
      << seen() << Log();
  // The first goes off: the second is the primary, and the character's surface, closed with its
  // output, is made afresh on it, just inside its nearest edge, the left.
  ASSERT_TRUE(change({"0", "disable"}));
  EXPECT_TRUE(shows(kOutputWidth, (Box{0, kTop, kSide, kTop + kSide}), "kwin-outputs-first-off")) << seen() << Log();
  // The first comes back at the corner, first in KDE's order again: the primary, and the
  // character comes just inside its right edge.
  ASSERT_TRUE(change({"0", "enable", "0", "position", "0", "0"}));
  const Box atRightEdge{kOutputWidth - kSide, kTop, kOutputWidth, kTop + kSide};
  EXPECT_TRUE(shows(2 * kOutputWidth, atRightEdge, "kwin-outputs-first-back")) << seen() << Log();
  // The two change places: the character's place on the desktop is now the other's, and it
  // comes just inside the primary's nearest edge, the left, as on sway.
  ASSERT_TRUE(change({"0", "position", std::to_string(kOutputWidth), "0", "1", "position", "0", "0"}));
  EXPECT_TRUE(shows(2 * kOutputWidth, (Box{kOutputWidth, kTop, kOutputWidth + kSide, kTop + kSide}),
                    "kwin-outputs-swapped", kOutputWidth))
      << seen() << Log();
  EXPECT_FALSE(testsupport::WaitExit(program_, 0ms));
  EXPECT_EQ(Log(), "");
}

// ---- a pressed character in front

class WaylandRaiseTest : public WaylandAreaTest, public ::testing::WithParamInterface<CompositorKind> {};

TEST_P(WaylandRaiseTest, APressedCharacterComesInFrontOfTheOthers) {
  MakeSession(GetParam());
  MakeFolder("3", "静止");
  ASSERT_TRUE(StartProgram()) << Log();
  // The three stand on one another in the middle of the screen.
  const std::pair<int, int> middle{kOutputWidth / 2, kOutputHeight / 2 + 1};
  ASSERT_TRUE(WaitFor([&](const Screen& s) {
    const auto found = WholeCharacters(s);
    return std::find(found.begin(), found.end(), middle) != found.end();
  }));
  const auto drag = [&](int toX, int toY) {
    // Pressed 4 pixels in from the shape's top-left corner, on the left half.
    const auto [fromX, fromY] = middle;
    std::vector<std::string> steps = {"move", std::to_string(fromX + 4), std::to_string(fromY + 4), "down"};
    for (int step = 1; step <= 8; ++step)
      steps.insert(steps.end(), {"wait", "30", "move", std::to_string(fromX + 4 + (toX - fromX) * step / 8),
                                 std::to_string(fromY + 4 + (toY - fromY) * step / 8)});
    steps.insert(steps.end(), {"wait", "100", "up"});
    return session_->Pointer(steps);
  };
  // A, from the top of the pile, to (100, 100); B, the next, half over it from the right.
  constexpr int kAX = 100, kAY = 100, kBX = kAX + kSide / 2;
  ASSERT_TRUE(drag(kAX, kAY));
  ASSERT_TRUE(drag(kBX, kAY));
  // Where they overlap: A's right half under B's left half.
  const int overlapX = kBX + 4, overlapY = kAY + kSide / 2;
  std::optional<Screen> last;
  EXPECT_TRUE(WaitFor([&](const Screen& s) { return (last = s)->At(overlapX, overlapY) == kLeftColour; }))
      << "B, dragged last, is not in front" << Log();
  if (last) KeepShot(*last, "raise-dragged-" + CompositorName(GetParam()));
  // A click on A's uncovered left half brings A in front.
  ASSERT_TRUE(session_->Pointer({"move", std::to_string(kAX + 4), std::to_string(overlapY), "down", "up"}));
  EXPECT_TRUE(WaitFor([&](const Screen& s) { return (last = s)->At(overlapX, overlapY) == kRightColour; }))
      << "A, clicked, is not in front" << Log();
  if (last) KeepShot(*last, "raise-clicked-" + CompositorName(GetParam()));
  // Neither moved by the raise.
  ASSERT_TRUE(last);
  EXPECT_EQ(last->At(kAX + 1, kAY + 1), kLeftColour);
  EXPECT_EQ(last->At(kBX + kSide - 2, kAY + kSide - 2), kRightColour);
  // And back: a click on B's uncovered right half brings B in front of the one raised last.
  ASSERT_TRUE(session_->Pointer({"move", std::to_string(kBX + kSide - 4), std::to_string(overlapY), "down", "up"}));
  EXPECT_TRUE(WaitFor([&](const Screen& s) { return (last = s)->At(overlapX, overlapY) == kLeftColour; }))
      << "B, clicked after A, is not in front" << Log();
  // A drag pressed where both are, on B's picture in front of A's: B goes, A stays, its right
  // half uncovered.
  constexpr int kDown = 200;
  std::vector<std::string> steps = {"move", std::to_string(overlapX), std::to_string(overlapY), "down"};
  for (int step = 1; step <= 4; ++step)
    steps.insert(steps.end(), {"wait", "30", "move", std::to_string(overlapX), std::to_string(overlapY + kDown * step / 4)});
  steps.insert(steps.end(), {"wait", "100", "up"});
  ASSERT_TRUE(session_->Pointer(steps));
  EXPECT_TRUE(WaitFor([&](const Screen& s) {
    last = s;
    return s.At(overlapX, overlapY) == kRightColour && s.At(kAX + 1, kAY + 1) == kLeftColour &&
           s.At(overlapX, overlapY + kDown) == kLeftColour;
  })) << "a press on the front one's picture did not drag the front one" << Log();
  EXPECT_EQ(Log(), "");
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandRaiseTest,
                         ::testing::Values(CompositorKind::Sway, CompositorKind::Kwin),
                         [](const auto& info) { return CompositorName(info.param); });

}  // namespace
}  // namespace wisplet::waylandtest

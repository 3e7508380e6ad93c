// The program through XWayland on real Wayland compositors, headless: what each compositor
// shows of a walking character and of the badge (in its own screenshots), a click beside a
// character, the menu closing on a click on a Wayland window, and which backend the program
// takes there. One session per compositor is shared by its checks.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "compositor_session.h"
#include "e2e_desk.h"
#include "e2e_program.h"
#include "test_process.h"

namespace wisplet::wayland {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The full-screen Wayland window under everything: the desktop of these tests, where the
// compositor's own background is not.
constexpr std::uint32_t kWindowColour = 0x204080;
constexpr std::uint32_t kKey = 0xFF00FF;
// The character: a cross 40 pixels wide and high in a 48 x 48 frame, so that the corners of its
// box are cut away; two frames of one shape in two colours, so that it animates.
constexpr int kSide = 48;
const e2e::Rect kUpright{18, 4, 12, 40};
const e2e::Rect kAcross{4, 18, 40, 12};
const e2e::Rect kCrossBox{4, 4, 40, 40};
constexpr std::array<std::uint32_t, 2> kColours = {0xC83232, 0x32B450};
constexpr int kBadgeSide = 16;
// How far around the character's box the screen must still be the desktop (no shadow).
constexpr int kMargin = 8;

std::vector<e2e::FrameFile> CrossFrames() {
  std::vector<e2e::FrameFile> frames;
  for (std::size_t i = 0; i < kColours.size(); ++i) {
    e2e::FramePicture p;
    p.width = kSide;
    p.height = kSide;
    p.key = kKey;
    p.parts = {{kUpright, kColours[i]}, {kAcross, kColours[i]}};
    frames.push_back({std::to_string(i + 1) + ".bmp", e2e::PictureFormat::Bmp, p});
  }
  return frames;
}

bool Inside(const e2e::Rect& r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}
bool InCross(int x, int y) { return Inside(kUpright, x, y) || Inside(kAcross, x, y); }
bool IsCharacter(std::uint32_t rgb) { return rgb == kColours[0] || rgb == kColours[1]; }

std::string Rgb(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb);
  return text;
}

// What the screenshot shows of the character: the box of its pixels, and how many there are.
struct Seen {
  int pixels = 0;
  int left = 0, top = 0, right = -1, bottom = -1;
  bool keyColour = false;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  // Where the frame's window stands, from where its cross stands.
  int OriginX() const { return left - kCrossBox.x; }
  int OriginY() const { return top - kCrossBox.y; }
};

Seen Look(const e2e::Screenshot& shot) {
  Seen seen;
  seen.left = shot.width;
  seen.top = shot.height;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const std::uint32_t rgb = shot.At(x, y);
      if (rgb == kKey) seen.keyColour = true;
      if (!IsCharacter(rgb)) continue;
      ++seen.pixels;
      seen.left = std::min(seen.left, x);
      seen.top = std::min(seen.top, y);
      seen.right = std::max(seen.right, x);
      seen.bottom = std::max(seen.bottom, y);
    }
  }
  return seen;
}

// The pixels in and around the character's box that are outside its cross and not the
// desktop's: the box drawn, old frames left behind, a shadow. A few are described.
std::string AroundCross(const e2e::Screenshot& shot, const Seen& seen, std::uint32_t desktop) {
  int wrong = 0;
  std::string examples;
  for (int y = -kMargin; y < kSide + kMargin; ++y) {
    for (int x = -kMargin; x < kSide + kMargin; ++x) {
      const int sx = seen.OriginX() + x, sy = seen.OriginY() + y;
      if (InCross(x, y) || sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) continue;
      const std::uint32_t rgb = shot.At(sx, sy);
      if (rgb == desktop) continue;
      if (++wrong <= 4)
        examples += " " + Rgb(rgb) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  }
  if (wrong == 0) return {};
  return std::to_string(wrong) +
         " pixels of the frame's box and its surroundings are not the "
         "desktop's, such as" +
         examples;
}

int CrossPixels() {
  int n = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) n += InCross(x, y) ? 1 : 0;
  return n;
}

// What each compositor is to do, beyond the drawing every one of them gets right.
struct Case {
  Compositor compositor;
  // A click on a Wayland window closes the open menu: XWayland shows the pointer leaving every
  // X window (not on sway, which tells the X server nothing; Weston's XWayland dies of XTEST).
  bool menuCloses;
  // The desktop is a full-screen Wayland window; Weston puts one above every X window, so
  // there it is the compositor's own background.
  bool waylandWindow = true;
  // The version of the layer shell the compositor offers, 0 for none: where it offers one, the
  // program runs on its wayland backend unless told --backend x11.
  int layerShell = 0;
};

const Case kCases[] = {
    {Compositor::Sway, false, true, 4},
    {Compositor::Kwin, true, true, 3},
    {Compositor::Gnome, true},
    {Compositor::Weston, false, false},
};

// The compositor's name without spaces, for test and file names.
std::string ShortName(Compositor compositor) {
  std::string name;
  for (const char ch : std::string(Name(compositor)))
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
  return name;
}
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return ShortName(info.param.compositor);
}

// The program in a program folder of its own with the cross character, as the session's user,
// through XWayland: told so, or (no arguments) where the compositor has no layer shell.
const std::vector<std::string> kX11Backend = {"--backend", "x11"};
class Program {
 public:
  Program(const Session& session, const std::string& mode,
          const std::vector<std::string>& arguments = kX11Backend)
      : session_(session) {
    folder_.AddCharacter("Cross", CrossFrames());
    folder_.WriteSettings("Cross/WISPLET.ini", {{"Char", "Count", "1"}, {"Move", "Mode", mode}});
    const fs::path copy = folder_.Path() / "wisplet";
    e2e::CopyProgram(e2e::Launcher::FromEnvironment().Executable(), folder_.Path(), "wisplet");
    session.GiveToUser(folder_.Path());
    std::vector<std::string> argv = {copy.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_ = session.StartClient(argv, folder_.LogPath());
  }
  ~Program() { testsupport::Stop(pid_); }
  bool Running() const { return pid_ > 0 && !testsupport::WaitExit(pid_, milliseconds(0)); }

  // Waits for the character to show whole on the screen; the screenshot then.
  std::optional<e2e::Screenshot> WaitForCharacter() const {
    std::optional<e2e::Screenshot> shot;
    e2e::WaitUntil(
        [&] {
          shot = session_.Capture();
          return shot && Look(*shot).pixels >= CrossPixels() * 3 / 4;
        },
        seconds(15));
    return shot;
  }

 private:
  const Session& session_;
  e2e::ProgramFolder folder_;
  pid_t pid_ = -1;
};

// The program's mapped windows that are neither the badge nor a character: its menus.
std::vector<e2e::TopWindow> Menus(const e2e::Probe& x) {
  std::vector<e2e::TopWindow> menus;
  for (const e2e::TopWindow& w : x.ProgramWindows()) {
    if (!w.mapped) continue;
    if (w.width == kBadgeSide && w.height == kBadgeSide) continue;
    if (w.width == kSide && w.height == kSide) continue;
    menus.push_back(w);
  }
  return menus;
}

// A click in the top-left corner of a still character's box, cut away from its cross, reaches
// the Wayland window below.
void ExpectClickBeside(Session& session, const Program& program) {
  const std::optional<e2e::Screenshot> shot = program.WaitForCharacter();
  ASSERT_TRUE(shot) << "the character never showed";
  const Seen seen = Look(*shot);
  ASSERT_GT(seen.pixels, 0) << "the character never showed";
  // A still character's window settles its input shape a moment after its last picture (on
  // GNOME, one more flip about 150 ms later); the click checks the settled window, with room
  // for a loaded machine.
  std::this_thread::sleep_for(seconds(1));
  const int x = seen.OriginX() + 1, y = seen.OriginY() + 1;
  const std::size_t before = session.Presses().size();
  ASSERT_TRUE(session.Click(x, y));
  const bool reached =
      e2e::WaitUntil([&] { return session.Presses().size() > before; }, seconds(3));
  EXPECT_TRUE(reached) << "a click at (" << x << ", " << y
                       << "), beside the character, did not reach the Wayland window below";
}

// Which backend the program takes in the session, as --diagnose says: wayland where the
// compositor offers the layer shell, else x11; and where it offers none, --backend wayland
// ends with one line saying so.
void ExpectBackendChoice(const Session& session, const Case& c) {
  e2e::ProgramFolder folder;
  folder.AddCharacter("Cross", CrossFrames());
  const fs::path copy = folder.Path() / "wisplet";
  e2e::CopyProgram(e2e::Launcher::FromEnvironment().Executable(), folder.Path());
  session.GiveToUser(folder.Path());
  const auto run = [&](const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {copy.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    fs::remove(folder.LogPath());
    const pid_t pid = session.StartClient(argv, folder.LogPath());
    const std::optional<int> status = testsupport::WaitExit(pid, seconds(20));
    std::ifstream in(folder.LogPath(), std::ios::binary);
    const std::string said((std::istreambuf_iterator<char>(in)), {});
    return std::pair{status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, said};
  };
  const auto [status, said] = run({"--diagnose"});
  EXPECT_EQ(status, 0) << said;
  const std::string expected =
      c.layerShell > 0 ? "backend: wayland (WAYLAND_DISPLAY=" + session.WaylandDisplay() +
                             " offers zwlr_layer_shell_v1 v" + std::to_string(c.layerShell) + ")\n"
                       : "backend: x11 (the compositor offers no layer shell)\n";
  EXPECT_TRUE(said.starts_with(expected)) << said;
  if (c.layerShell == 0) {
    const auto [forcedStatus, forcedSaid] = run({"--backend", "wayland"});
    EXPECT_EQ(forcedStatus, 1);
    EXPECT_EQ(forcedSaid, "wisplet: the compositor offers no layer shell (zwlr_layer_shell_v1)\n");
  }
}

class CompositorTest : public ::testing::TestWithParam<Case> {
 protected:
  void Keep(const Session& session, const std::string& moment) const {
    session.Capture(e2e::OutputFolder() /
                    ("wayland-" + ShortName(GetParam().compositor) + "-" + moment + ".png"));
  }
};

TEST_P(CompositorTest, DrawsAndClosesTheMenu) {
  const Case& c = GetParam();
  Session session(c.compositor);
  ASSERT_TRUE(session.Ok()) << session.Failure();
  {
    SCOPED_TRACE("the backend the compositor calls for");
    ExpectBackendChoice(session, c);
  }
  const std::uint32_t desktop = c.waylandWindow ? kWindowColour : kBackground;
  if (c.waylandWindow) {
    ASSERT_TRUE(session.StartWaylandWindow(kWindowColour)) << "the Wayland window never showed";
  }

  {
    SCOPED_TRACE("a walking character and the badge");
    // Unforced where the compositor has no layer shell: x11 is the choice there.
    Program program(session, "直線", c.layerShell > 0 ? kX11Backend : std::vector<std::string>{});
    ASSERT_TRUE(program.WaitForCharacter()) << "the character never showed";
    std::this_thread::sleep_for(seconds(2));
    const std::optional<e2e::Screenshot> shot = session.Capture();
    ASSERT_TRUE(shot);
    Keep(session, "walking");
    const Seen seen = Look(*shot);
    EXPECT_FALSE(seen.keyColour) << "the key colour shows";
    const int expected = CrossPixels();
    EXPECT_GE(seen.pixels, expected * 3 / 4) << "less than one frame's pixels show";
    EXPECT_LE(seen.pixels, expected * 5 / 4)
        << "more than one frame's pixels show: earlier frames are left behind";
    EXPECT_EQ(seen.Width(), kCrossBox.width)
        << "the character's pixels spread wider than one frame";
    EXPECT_EQ(seen.Height(), kCrossBox.height)
        << "the character's pixels spread higher than one frame";
    EXPECT_EQ(AroundCross(*shot, seen, desktop), "");
    for (const auto& [x, y] : {std::pair{0, 0},
                               {kBadgeSide - 1, 0},
                               {0, kBadgeSide - 1},
                               {kBadgeSide - 1, kBadgeSide - 1}})
      EXPECT_EQ(Rgb(shot->At(x, y)), Rgb(desktop))
          << "the badge's box shows at its corner (" << x << ", " << y << ")";
    EXPECT_NE(Rgb(shot->At(kBadgeSide / 2, kBadgeSide / 2)), Rgb(desktop)) << "no badge";
  }
  if (!session.HasPointer()) return;

  Program still(session, "静止");
  if (c.menuCloses) {
    SCOPED_TRACE("the menu and a click on a Wayland window");
    ASSERT_TRUE(still.WaitForCharacter());
    const std::unique_ptr<e2e::Probe> x = session.ConnectX();
    ASSERT_TRUE(x->Ok());
    ASSERT_TRUE(session.Click(kBadgeSide / 2, kBadgeSide / 2, kRightButton));
    ASSERT_TRUE(e2e::WaitUntil([&] { return !Menus(*x).empty(); }, seconds(5))) << "no menu opened";
    Keep(session, "menu");
    const std::size_t before = session.Presses().size();
    ASSERT_TRUE(session.Click(kScreenWidth - 200, kScreenHeight - 200));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Menus(*x).empty(); }, seconds(3)))
        << "the menu stayed open after a click on a Wayland window";
    EXPECT_GT(session.Presses().size(), before) << "the click did not reach the Wayland window";
    EXPECT_TRUE(still.Running()) << "closing the menu chose an item";
  }
}

INSTANTIATE_TEST_SUITE_P(Compositors, CompositorTest, ::testing::ValuesIn(kCases), CaseName);

// On GNOME Shell, a click beside a character reaches the Wayland window below, in every one of
// several sessions. Mutter 43 takes an X window's shape to XWayland's surface only at a commit
// after a shape change it has seen, and any other commit makes the whole box take clicks,
// which XWayland then loses: the program switches the input shape around each new picture.
TEST(GnomeShellTest, ClickBesideACharacterReachesTheWaylandWindowBelow) {
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE("session " + std::to_string(i));
    // A GNOME session whose own start failed (its test pointer now and then never answers on
    // a loaded machine) says nothing of the program: it gets one more start.
    std::optional<Session> started(std::in_place, Compositor::Gnome);
    if (!started->Ok()) started.emplace(Compositor::Gnome);
    Session& session = *started;
    ASSERT_TRUE(session.Ok()) << session.Failure();
    ASSERT_TRUE(session.StartWaylandWindow(kWindowColour));
    Program program(session, "静止");
    ExpectClickBeside(session, program);
  }
}

}  // namespace
}  // namespace wisplet::wayland

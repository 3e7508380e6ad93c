// The wayland backend at an output scale above 1 on headless sway and KWin: the characters in
// sharp blocks of the scale, twice as large at 200 % as at 100 %; the menu's and the version
// dialog's text drawn at the scale's DPI rather than enlarged; and a scale that changes while the
// program runs.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cmath>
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

// One 16 x 16 frame: a 12 x 12 core with one-pixel stripes in it, so that a frame pixel's
// block on the screen is told from its neighbours'; the key colour around it.
constexpr int kSide = 16, kCoreLeft = 2, kCore = 12;
constexpr std::uint32_t kCoreColour = 0x2A8C3C, kStripeColour = 0xE8D020, kKey = 0xFF00FF;
constexpr int kStripes[] = {3, 5, 6, 9, 12};  // frame columns, rows 3 to 12

std::uint32_t FrameColour(int x, int y) {
  for (const int stripe : kStripes)
    if (x == stripe && y >= 3 && y <= 12) return kStripeColour;
  return kCoreColour;
}

// The box around the pixels that match, from this row and column on (past the badge).
template <typename Match>
std::optional<Box> BoxFrom(const Screen& s, Match&& match, int from = 0) {
  return BoxOf(s, [&](int x, int y, std::uint32_t c) { return x >= from && y >= from && match(c); });
}

// The character's core: its two colours, and on a scaling compositor their blends too (what is
// neither the desktop, the key colour nor the badge's corner).
std::optional<Box> CoreBox(const Screen& s, std::uint32_t desktop) {
  constexpr int kPastTheBadge = 80;
  return BoxFrom(s, [desktop](std::uint32_t c) { return c != desktop && c != kKey; }, kPastTheBadge);
}

// How many of the core's pixels on the screen differ from the frame pixel they show, each
// frame pixel a block of scale x scale pixels from the box's corner.
int OffBlockPixels(const Screen& s, const Box& core, int scale) {
  int off = 0;
  for (int y = 0; y < kCore * scale; ++y)
    for (int x = 0; x < kCore * scale; ++x)
      if (s.At(core.left + x, core.top + y) != FrameColour(kCoreLeft + x / scale, kCoreLeft + y / scale)) ++off;
  return off;
}

// How many 2 x 2 blocks from the box's corner hold more than one colour.
int MixedBlocks(const Screen& s, const Box& box) {
  int mixed = 0;
  for (int y = box.top; y + 1 < box.bottom; y += 2)
    for (int x = box.left; x + 1 < box.right; x += 2) {
      const std::uint32_t c = s.At(x, y);
      if (s.At(x + 1, y) != c || s.At(x, y + 1) != c || s.At(x + 1, y + 1) != c) ++mixed;
    }
  return mixed;
}

std::string Name(CompositorKind kind) { return kind == CompositorKind::Kwin ? "Kwin" : "Sway"; }

class ScaledOutputTest : public ::testing::Test {
 protected:
  void MakeFolder(const char* forcedScale) {
    e2e::FramePicture frame;
    frame.width = frame.height = kSide;
    frame.key = kKey;
    frame.parts = {{{kCoreLeft, kCoreLeft, kCore, kCore}, kCoreColour}};
    for (const int stripe : kStripes) frame.parts.push_back({{stripe, 3, 1, 10}, kStripeColour});
    folder_.AddCharacter("Solo", {{"1.bmp", e2e::PictureFormat::Bmp, frame}});
    folder_.WriteSettings("Solo/WISPLET.ini", {{"Char", "Count", "1"}, {"Move", "Mode", "静止"}});
    if (*forcedScale != '\0') folder_.WriteSettings("WISPLET.ini", {{"Setting", "Scale", forcedScale}});
  }

  // Starts the program (on its wayland backend, from its folder) and gives the first screenshot that
  // shows its character's core as ready(core) wants it.
  template <typename Ready>
  std::optional<Screen> Start(Session& session, Ready&& ready) {
    const fs::path copy = folder_.Path() / "wisplet";
    e2e::CopyProgram(WISPLET_PROGRAM, folder_.Path());
    session.GiveToUser(folder_.Path());
    program_ = session.Start({copy.string(), "--backend", "wayland"}, folder_.LogPath().string());
    return Await(session, std::forward<Ready>(ready));
  }

  template <typename Ready>
  std::optional<Screen> Await(const Session& session, Ready&& ready) const {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      if (std::optional<Screen> s = session.Screenshot()) {
        const std::optional<Box> core = CoreBox(*s, session.DesktopColour());
        if (core && ready(*s, *core)) return s;
      }
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  void TearDown() override { testsupport::Stop(program_); }

  std::string Log() const {
    std::ifstream in(folder_.LogPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  e2e::ProgramFolder folder_;
  pid_t program_ = -1;
};

// ---- the characters at the output's scale

struct DrawnCase {
  CompositorKind compositor;
  double outputScale;
  const char* forcedScale;  // Scale= in the program settings file; empty: none
  int side;                 // the core's side on the screen, in the output's pixels
  int block;                // the side of each frame pixel's sharp block; 0: the compositor
                            // resamples the buffer, so only the size is the program's
};

class WaylandScaleDrawingTest : public ScaledOutputTest, public ::testing::WithParamInterface<DrawnCase> {};

TEST_P(WaylandScaleDrawingTest, DrawsTheCharacterAtTheOutputsScale) {
  const DrawnCase c = GetParam();
  const std::unique_ptr<Session> session = Session::Make(c.compositor, c.outputScale);
  ASSERT_TRUE(session->Ok()) << session->Failure();
  MakeFolder(c.forcedScale);
  // The compositor may show an earlier buffer for a moment: the core's size tells the one
  // drawn for the scale (give or take a pixel of blend at each edge where it resamples).
  const int slack = c.block > 0 ? 0 : 2;
  const std::optional<Screen> s = Start(*session, [&](const Screen&, const Box& core) {
    return std::abs(core.Width() - c.side) <= slack && std::abs(core.Height() - c.side) <= slack;
  });
  ASSERT_TRUE(s) << "no core of side " << c.side << "\n" << Log();
  const Box core = *CoreBox(*s, session->DesktopColour());
  if (c.block > 0) {
    EXPECT_EQ(core.Width(), c.side) << core;
    EXPECT_EQ(core.Height(), c.side) << core;
    EXPECT_EQ(OffBlockPixels(*s, core, c.block), 0) << core;
  }
  EXPECT_EQ(std::count(s->rgb.begin(), s->rgb.end(), kKey), 0);
  EXPECT_EQ(Log(), "");
}

std::string DrawnName(const ::testing::TestParamInfo<DrawnCase>& info) {
  const DrawnCase& c = info.param;
  return Name(c.compositor) + "At" + std::to_string(static_cast<int>(std::lround(c.outputScale * 100))) +
         (*c.forcedScale != '\0' ? std::string("Scale") + c.forcedScale : "");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, WaylandScaleDrawingTest,
    ::testing::Values(
        // 200 %: buffers of twice the frame, shown pixel for pixel.
        DrawnCase{CompositorKind::Sway, 2, "", 2 * kCore, 2},
        DrawnCase{CompositorKind::Kwin, 2, "", 2 * kCore, 2},
        // 150 %: scale 2 (sway 1.7 offers the integer scale 2, KWin the fractional 1.5, rounded
        // up), which the compositor shrinks to the logical size.
        DrawnCase{CompositorKind::Sway, 1.5, "", 18, 0},
        DrawnCase{CompositorKind::Kwin, 1.5, "", 18, 0},
        // Scale=1 at 200 %: a buffer of the frame's own size, which the compositor doubles:
        // sway in sharp blocks, KWin smoothly (blurred).
        DrawnCase{CompositorKind::Sway, 2, "1", 2 * kCore, 2},
        DrawnCase{CompositorKind::Kwin, 2, "1", 2 * kCore, 0}),
    DrawnName);

// ---- a new scale while the program runs, and the menu at it

// The menu's border and text, as the drawing module paints them.
constexpr std::uint32_t kMenuBorder = 0x9A9A9A, kMenuText = 0x1F1F1F;

// The pixels in the box about as dark as the text's own colour (its strokes' cores; their
// antialiased edges are lighter).
int DarkPixels(const Screen& s, const Box& box) {
  int n = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) n += (s.At(x, y) & 0xFF) <= (kMenuText & 0xFF) + 0x20;
  return n;
}

class WaylandScaleChangeTest : public ScaledOutputTest,
                               public ::testing::WithParamInterface<CompositorKind> {
 protected:
  // The pointer's commands take places in the output's pixels on sway (the tool's layout is
  // the output's mode), in logical ones on KWin.
  std::string At(int logical, int scale) const {
    return std::to_string(GetParam() == CompositorKind::Sway ? logical * scale : logical);
  }

  // The badge's menu and the version dialog chosen in it with the keys (its third row), each as
  // the first screenshot that shows it drawn; and whether Enter closed the dialog.
  struct Shots {
    std::optional<Screen> menu, dialog;
    bool closed = false;
  };
  Shots MenuAndDialog(const Session& session, int scale) {
    Shots shots;
    const auto await = [&](auto&& shows) {
      for (int i = 0; i < 100; ++i) {
        std::optional<Screen> s = session.Screenshot();
        if (s && shows(*s)) return s;
        std::this_thread::sleep_for(20ms);
      }
      return std::optional<Screen>();
    };
    if (!session.Pointer({"move", At(7, scale), At(7, scale), "right", "wait", "300"})) return shots;
    shots.menu = await([](const Screen& s) { return BoxFrom(s, [](std::uint32_t c) { return c == kMenuBorder; }); });
    const std::string down = std::to_string(KEY_DOWN);
    if (!shots.menu || !session.Pointer({"key", down, "wait", "50", "key", down, "wait", "50", "key", down, "wait",
                                         "50", "key", std::to_string(KEY_ENTER)}))
      return shots;
    // The dialog covers the character in the output's middle: what is not the desktop there is
    // far larger than the character's core.
    const std::uint32_t desktop = session.DesktopColour();
    const auto dialogShows = [desktop](const Screen& s) {
      const std::optional<Box> box = BoxFrom(s, [desktop](std::uint32_t c) { return c != desktop; }, 80);
      return box && box->Width() >= 100 && DarkPixels(s, *box) > 0;
    };
    shots.dialog = await(dialogShows);
    if (shots.dialog && session.Pointer({"key", std::to_string(KEY_ENTER)}))
      shots.closed = await([&](const Screen& s) { return !dialogShows(s); }).has_value();
    return shots;
  }
};

// The box around what is not the desktop past the badge: the dialog, which covers the
// character.
Box DialogBox(const Screen& s, std::uint32_t desktop) {
  return *BoxFrom(s, [desktop](std::uint32_t c) { return c != desktop; }, 80);
}

TEST_P(WaylandScaleChangeTest, ANewScaleRedrawsTheCharacterInPlaceAndTheMenuAndDialogAtItsDpi) {
  const std::unique_ptr<Session> made = Session::Make(GetParam(), 1);
  Session& session = *made;
  ASSERT_TRUE(session.Ok()) << session.Failure();
  MakeFolder("");
  const auto atSide = [](int side) {
    return [side](const Screen&, const Box& core) { return core.Width() == side && core.Height() == side; };
  };
  const std::optional<Screen> before = Start(session, atSide(kCore));
  ASSERT_TRUE(before) << Log();
  const Box small = *CoreBox(*before, session.DesktopColour());
  const Shots at96 = MenuAndDialog(session, 1);
  ASSERT_TRUE(at96.menu && at96.dialog) << Log();
  EXPECT_TRUE(at96.closed) << "Enter did not close the version dialog";
  const Screen& menu96 = *at96.menu;
  const Box pane96 = *BoxFrom(menu96, [](std::uint32_t c) { return c == kMenuBorder; });

  ASSERT_TRUE(session.SetScale(2));
  const std::optional<Screen> after = Await(session, atSide(2 * kCore));
  ASSERT_TRUE(after) << Log();
  // Twice as large, in sharp blocks, on the same spot of the output.
  const Box large = *CoreBox(*after, session.DesktopColour());
  EXPECT_EQ(OffBlockPixels(*after, large, 2), 0) << large;
  EXPECT_NEAR(large.left, small.left, 2) << small << " " << large;
  EXPECT_NEAR(large.top, small.top, 2) << small << " " << large;

  // The menu takes about the same logical room, so twice the output's pixels: the font's
  // line heights, rounded at each DPI, make its rows a pixel shorter or longer than twice.
  const Shots at192 = MenuAndDialog(session, 2);
  ASSERT_TRUE(at192.menu) << Log();
  const Screen& menu192 = *at192.menu;
  const Box pane = *BoxFrom(menu192, [](std::uint32_t c) { return c == kMenuBorder; });
  EXPECT_NEAR(pane.Width(), 2 * pane96.Width(), pane96.Width() / 10) << pane96 << " " << pane;
  EXPECT_NEAR(pane.Height(), 2 * pane96.Height(), pane96.Height() / 10) << pane96 << " " << pane;
  EXPECT_EQ(pane.left, 2 * pane96.left);
  EXPECT_EQ(pane.top, 2 * pane96.top);
  // Its text drawn at 192 DPI, shown pixel for pixel. Doubled in blocks, the 96-DPI menu would
  // have no 2 x 2 block of the pane's pixels that is not of one colour; doubled smoothly, its
  // one-pixel strokes would blend into their surroundings and leave few pixels as dark as the
  // text's own colour, where a sharp drawing at twice the size has about four times as many.
  EXPECT_GT(DarkPixels(menu192, pane), 3 * DarkPixels(menu96, pane96));
  EXPECT_GT(MixedBlocks(menu192, pane), 100) << pane;

  // The version dialog likewise: twice its 96-DPI size in the output's pixels, its text drawn
  // at 192 DPI, centred on the output as at 100 %, and Enter closes it.
  ASSERT_TRUE(at192.dialog) << Log();
  EXPECT_TRUE(at192.closed) << "Enter did not close the version dialog at 200 %";
  const Screen &dialog96 = *at96.dialog, &dialog192 = *at192.dialog;
  const std::uint32_t desktop = session.DesktopColour();
  const Box box96 = DialogBox(dialog96, desktop), box = DialogBox(dialog192, desktop);
  for (const Box& b : {box96, box}) {
    EXPECT_NEAR((b.left + b.right) / 2.0, kOutputWidth / 2.0, 2.0) << b;
    EXPECT_NEAR((b.top + b.bottom) / 2.0, kOutputHeight / 2.0, 2.0) << b;
  }
  EXPECT_NEAR(box.Width(), 2 * box96.Width(), box96.Width() / 10) << box96 << " " << box;
  EXPECT_NEAR(box.Height(), 2 * box96.Height(), box96.Height() / 10) << box96 << " " << box;
  EXPECT_GT(DarkPixels(dialog192, box), 3 * DarkPixels(dialog96, box96));
  EXPECT_GT(MixedBlocks(dialog192, box), 100) << box;
  EXPECT_EQ(Log(), "");
}

// The message box a start without frame images shows: at 200 % twice the output's pixels of
// its 100 % self, and its text drawn at 192 DPI, told from the 96-DPI box doubled as the menu's
// is.
TEST_P(WaylandScaleChangeTest, TheMessageBoxIsDrawnAtTheOutputsScale) {
  std::optional<Box> boxes[2];
  int dark[2] = {0, 0}, mixed = 0;
  for (const int scale : {1, 2}) {
    const std::unique_ptr<Session> session = Session::Make(GetParam(), scale);
    ASSERT_TRUE(session->Ok()) << session->Failure();
    folder_.AddFolder("Solo");
    const fs::path copy = folder_.Path() / "wisplet";
    e2e::CopyProgram(WISPLET_PROGRAM, folder_.Path());
    session->GiveToUser(folder_.Path());
    program_ = session->Start({copy.string(), "--backend", "wayland"}, folder_.LogPath().string());
    const std::uint32_t desktop = session->DesktopColour();
    std::optional<Box>& box = boxes[scale - 1];
    for (int i = 0; i < 200; ++i) {
      if (const std::optional<Screen> s = session->Screenshot()) {
        box = BoxFrom(*s, [desktop](std::uint32_t c) { return c != desktop; }, 80);
        if (box && DarkPixels(*s, *box) > 0) {
          dark[scale - 1] = DarkPixels(*s, *box);
          mixed = MixedBlocks(*s, *box);
          break;
        }
        box.reset();
      }
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(box) << Log();
    testsupport::Stop(program_);
    program_ = -1;
  }
  EXPECT_NEAR(boxes[1]->Width(), 2 * boxes[0]->Width(), boxes[0]->Width() / 10) << *boxes[0] << " " << *boxes[1];
  EXPECT_NEAR(boxes[1]->Height(), 2 * boxes[0]->Height(), boxes[0]->Height() / 10) << *boxes[0] << " " << *boxes[1];
  EXPECT_GT(dark[1], 3 * dark[0]);
  EXPECT_GT(mixed, 100);
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandScaleChangeTest,
                         ::testing::Values(CompositorKind::Sway, CompositorKind::Kwin),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
}  // namespace wisplet::waylandtest

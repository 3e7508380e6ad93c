// The program where a compositing manager (xcompmgr) draws the screen: its windows in the 32-bit
// visual with alpha, cut to their shapes on the composited screen, back in the root visual when
// the manager goes; and --diagnose saying which.
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "e2e_fixture.h"
#include "test_process.h"

namespace wisplet::e2e {
namespace {

class CompositorTest : public DesktopTest {
 protected:
  void TearDown() override {
    if (compositor_ > 0) testsupport::Stop(compositor_);
    DesktopTest::TearDown();
  }
  std::string Diagnose() {
    const std::string out = Folder().Path().string() + ".diagnose";
    testsupport::SpawnOptions options;
    options.environment = {"DISPLAY=" + DisplayName()};
    options.outputFile = out;
    const pid_t pid = testsupport::Spawn(
        {Launch().Executable().string(), "--diagnose", "--folder", Folder().Path().string()},
        options);
    const std::optional<int> status = testsupport::WaitExit(pid, milliseconds(10000));
    EXPECT_TRUE(status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    std::ifstream in(out);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Starts xcompmgr and waits until the program would see it.
  bool StartCompositor() {
    testsupport::SpawnOptions options;
    options.environment = {"DISPLAY=" + DisplayName()};
    compositor_ = testsupport::Spawn({"xcompmgr"}, options);
    return WaitUntil([&] { return Diagnose().find("\ncompositing: on") != std::string::npos; },
                     milliseconds(5000));
  }
  void StopCompositor() {
    testsupport::Stop(compositor_);
    compositor_ = -1;
  }
  // The window's depth, read on a connection of the test's own.
  int Depth(xcb_window_t window) const {
    xcb_connection_t* c = xcb_connect(DisplayName().c_str(), nullptr);
    auto g = std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)>(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    const int depth = g ? g->depth : 0;
    xcb_disconnect(c);
    return depth;
  }

 private:
  pid_t compositor_ = -1;
};

TEST_F(CompositorTest, DrawsWithAlphaWhileACompositorRunsAndSaysSo) {
  if (Launch().UnderWine()) GTEST_SKIP() << "the Windows build has no X visuals to choose";
  if (std::getenv("WISPLET_E2E_COMPOSITOR") != nullptr)
    GTEST_SKIP() << "a compositor runs already: this test starts and stops its own";
  // 40 x 40, with a notch of the key colour at its top-right corner.
  const FramePicture frame{40, 40, 0xFF00FF,
                           {{{4, 0, 30, 40}, 0xD04030}, {{34, 10, 6, 30}, 0x20A040},
                            {{10, 10, 6, 5}, 0x2040E0}}};
  Folder().AddCharacter("Alpha", {{"a.bmp", PictureFormat::Bmp, frame}});
  Folder().WriteSettings("Alpha/WISPLET.ini", {{"Char", "Count", "1"}, {"Move", "Mode", "静止"}});
  const std::string plain = Diagnose();
  EXPECT_NE(plain.find("\ncompositing: off"), std::string::npos) << plain;
  EXPECT_NE(plain.find("\nvisual: 24-bit root visual"), std::string::npos) << plain;
  ASSERT_TRUE(StartCompositor());
  const std::string composited = Diagnose();
  EXPECT_NE(composited.find("\nXWayland: no\n"), std::string::npos) << composited;
  EXPECT_NE(composited.find("\nvisual: 32-bit ARGB"), std::string::npos) << composited;

  StartProgram();
  std::vector<TopWindow> characters = WaitForCharacters(1, 40, 40);
  ASSERT_EQ(characters.size(), 1u);
  const std::optional<TopWindow> badge = Badge();
  ASSERT_TRUE(badge.has_value());
  EXPECT_EQ(Depth(characters[0].id), 32);
  EXPECT_EQ(Depth(badge->id), 32);

  // On the composited screen: the desktop (as far from the windows) at the character's and the
  // badge's corners and in the notch, the frame's colours in its shape, the key colour nowhere.
  const TopWindow w = characters[0];
  const Mask shape = frame.Shape();
  const std::vector<std::uint32_t> pixels = frame.Pixels();
  Screenshot shot;
  int wrong = -1;
  WaitUntil(
      [&] {
        shot = X().Capture();
        if (shot.pixels.empty()) return false;
        const std::uint32_t desktop = shot.At(kScreenWidth - 1, kScreenHeight / 4);
        wrong = 0;
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 40; ++x)
            wrong += shot.At(w.x + x, w.y + y) !=
                     (shape.At(x, y) ? pixels[static_cast<std::size_t>(y) * 40 + x] : desktop);
        for (const int corner : {0, 15})
          for (const int other : {0, 15}) wrong += shot.At(corner, other) != desktop;
        return wrong == 0;
      },
      milliseconds(3000));
  EXPECT_EQ(wrong, 0) << "pixels of the character's box or the badge's corners not as drawn";

  // Without the compositor: the same character in the root visual, with its shape.
  StopCompositor();
  ASSERT_TRUE(WaitUntil(
      [&] {
        characters = WaitForCharacters(1, 40, 40);
        return characters.size() == 1 && Depth(characters[0].id) == 24;
      },
      milliseconds(5000)));
  EXPECT_EQ(X().ShapeMask(characters[0].id, 40, 40), shape);
  EXPECT_EQ(characters[0].x, w.x);
  EXPECT_EQ(characters[0].y, w.y);
}

}  // namespace
}  // namespace wisplet::e2e

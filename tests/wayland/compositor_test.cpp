// The program through XWayland on real compositors.
#include <gtest/gtest.h>
#include <unistd.h>

#include "compositor_session.h"

namespace wisplet::wayland {
namespace {

class CompositorTest : public ::testing::TestWithParam<Compositor> {};

TEST_P(CompositorTest, Starts) {
  Session session(GetParam());
  ASSERT_TRUE(session.Ok()) << session.Failure();
  EXPECT_TRUE(session.StartWaylandWindow(0x204080));
  const auto shot = session.Capture(std::string("/tmp/compprobe/") + Name(GetParam()) + ".png");
  ASSERT_TRUE(shot);
  if (session.HasPointer()) {
    EXPECT_TRUE(session.Click(500, 400));
    EXPECT_EQ(session.Presses().size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Compositors, CompositorTest,
                         ::testing::Values(Compositor::Sway, Compositor::Kwin, Compositor::Gnome,
                                           Compositor::Weston));

}  // namespace
}  // namespace wisplet::wayland

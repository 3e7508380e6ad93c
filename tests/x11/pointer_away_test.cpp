// Telling that the pointer has left every X window, as the open menu does under XWayland: only
// after it stood over a window, and only once it stays away for two readings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_pointer_away.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

struct Step {
  bool onWindow;  // the pointer moved onto the window, or onto the bare root
  bool left;      // what the reading then tells
};

struct Walk {
  const char* name;
  std::vector<Step> steps;
};

class PointerAwayTest : public testing::TestWithParam<Walk> {
 protected:
  platform::x11::X11Platform platform;
  Probe probe;
};

TEST_P(PointerAwayTest, TellsThePointerLeftEveryWindow) {
  const xcb_window_t window = probe.CreateForeignWindow(100, 100, 80, 80);
  ASSERT_NE(window, 0u);
  platform::x11::PointerAwayWatch watch(platform.Conn());
  int i = 0;
  for (const Step& step : GetParam().steps) {
    const QString at = step.onWindow ? "140" : "600";
    ASSERT_TRUE(Xdotool({"mousemove", at, at}));
    ASSERT_TRUE(WaitUntil(
        [&] {
          xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(
              probe.Raw(), xcb_query_pointer(probe.Raw(), probe.Root()), nullptr);
          const bool there = p != nullptr && (p->child == window) == step.onWindow;
          free(p);
          return there;
        },
        std::chrono::milliseconds(2000)));
    EXPECT_EQ(watch.Left(), step.left) << "reading " << i;
    ++i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Walks, PointerAwayTest,
    testing::Values(
        // Away from the window it stood on: told at the second reading.
        Walk{"AwayFromTheWindow", {{true, false}, {false, false}, {false, true}}},
        // A pointer that never stood on a window (a menu opened from the keyboard) tells
        // nothing: the menu stays until a click or a key.
        Walk{"NeverOnAWindow", {{false, false}, {false, false}, {false, false}}},
        // Crossing a gap between two windows: back on a window, the count starts again.
        Walk{"AcrossAGap",
             {{true, false}, {false, false}, {true, false}, {false, false}, {false, true}}}),
    [](const testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wisplet::x11test

// When a foreground window sends the characters aside, on made-up foreground windows: the
// shell's full-screen report, a borderless window covering the primary monitor, and the windows
// that look alike but must not count.
#include "platform/foreground_rule.h"

#include <gtest/gtest.h>

#include <functional>

namespace wisplet::platform {
namespace {

// Checks the full-screen decision by changing one passing set of facts at a time. Each case starts
// from a borderless window lying exactly over this rectangle, applies its own change, and compares
// the answer with the expected one. The rule is a pure question about the facts here, so no real
// window or monitor is needed.
constexpr ScreenRect kPrimary{0, 0, 1920, 1080};

// Another program's borderless window exactly over the primary monitor: a full-screen video.
ForegroundFacts BorderlessOverThePrimary() {
  // Fields not set below keep their defaults, so a case has to switch on whatever it wants to
  // test, such as a caption or the shell's report.
  ForegroundFacts facts;
  facts.present = true;
  facts.onPrimaryMonitor = true;
  facts.rect = kPrimary;
  facts.primaryMonitor = kPrimary;
  return facts;
}

TEST(FullScreenProgramInFront, TheBorderlessRuleAndTheShellsReport) {
  struct Case {
    const char* what;
    std::function<void(ForegroundFacts&)> change;
    bool aside;
  };
  // Most rows spoil a single condition, so a wrong answer points at the condition named in the
  // text.
  const Case cases[] = {
      {"a borderless window covering the primary", [](ForegroundFacts&) {}, true},
      {"the same on a primary right of another monitor",
       [](ForegroundFacts& f) { f.rect = f.primaryMonitor = {1280, 0, 3200, 1080}; }, true},
      {"maximized, as with a taskbar that hides itself", [](ForegroundFacts& f) { f.maximized = true; }, false},
      {"with a caption", [](ForegroundFacts& f) { f.caption = true; }, false},
      {"with a sizing frame", [](ForegroundFacts& f) { f.sizingFrame = true; }, false},
      {"one pixel short of the right edge", [](ForegroundFacts& f) { f.rect.right -= 1; }, false},
      {"one pixel beyond the bottom edge", [](ForegroundFacts& f) { f.rect.bottom += 1; }, false},
      {"covering another monitor", [](ForegroundFacts& f) {
         f.onPrimaryMonitor = false;
         // As large as the primary, 1920 x 1080, but starting at its right edge: size alone must
         // not be enough.
         f.rect = {1920, 0, 3840, 1080};
       }, false},
      {"the program's own window", [](ForegroundFacts& f) { f.ownProcess = true; }, false},
      {"the shell's desktop, which fills the monitor without a frame",
       [](ForegroundFacts& f) { f.desktop = true; }, false},
      {"no foreground window", [](ForegroundFacts& f) { f.present = false; }, false},
      {"the shell reports a full-screen program in front of a window with a caption",
       [](ForegroundFacts& f) {
         f.shellReportsFullScreen = true;
         f.caption = true;
         f.maximized = true;
         // An 800 x 600 window with a caption fails the borderless rule several times over, so
         // only the shell's report can make this true.
         f.rect = {100, 100, 900, 700};
       }, true},
      {"the shell's report with the foreground window on another monitor",
       [](ForegroundFacts& f) {
         f.shellReportsFullScreen = true;
         f.onPrimaryMonitor = false;
         f.rect = {1920, 0, 3840, 1080};
       }, false},
      {"the shell's report while the program's own window is in front",
       [](ForegroundFacts& f) {
         f.shellReportsFullScreen = true;
         // The rectangle still covers the primary and the report is set, yet the program's own
         // window overrules both.
         f.ownProcess = true;
       }, false},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that no change carries over into the next.
    ForegroundFacts facts = BorderlessOverThePrimary();
    c.change(facts);
    EXPECT_EQ(FullScreenProgramInFront(facts), c.aside) << c.what;
  }
}

}  // namespace
}  // namespace wisplet::platform

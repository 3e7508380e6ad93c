// The primary monitor, the program's origin, the work area behind the floor line and the
// rescue of windows left on a monitor that went away, on made-up desktops.
#include <gtest/gtest.h>

#include "platform/monitors.h"

namespace wisplet::platform {
namespace {

// The last field is the work area the system reports for this one monitor. It is left unset here,
// so that ChooseLayout has to derive the area from the panels or from the desktop's work area; the
// one row that needs it builds its Monitor by hand.
Monitor Mon(ScreenRect bounds, bool primary = false, std::string name = "") {
  return Monitor{bounds, std::move(name), primary, std::nullopt};
}

// Two monitors side by side: a 1280 x 1024 one on the left and a taller one on the right.
const ScreenRect kLeft{0, 0, 1280, 1024};
// Begins at x 1280, the first column past kLeft, so the two touch without overlapping.
const ScreenRect kRight{1280, 0, 1200, 1920};
// The box around both: 1280 + 1200 wide and as tall as the taller one. The 896 rows under kLeft
// are on the root but on no monitor, which matters for bottom panels, as they are measured from
// the root's edge.
const ScreenRect kRoot{0, 0, 2480, 1920};

// A report's braces hold, in order, the root, the monitor list, Xinerama's heads, the panels'
// struts and the desktop's work area.
struct PrimaryCase {
  const char* what;
  DesktopReport report;
  ScreenRect primary;
};

TEST(MonitorsTest, ChoosesThePrimaryMonitorInTheGivenOrder) {
  // A mark beats everything else. Without one, the head count matters: one monitor against two
  // heads gives the first head, 800 x 600, while one against one keeps the monitor. Several rows
  // list the expected monitor second, so that simply taking the first would fail.
  const std::vector<PrimaryCase> cases = {
      {"the marked one, though not at the origin",
       {kRoot, {Mon(kLeft), Mon(kRight, true)}, {kLeft, kRight}, {}, {}},
       kRight},
      {"none marked: the one at the root's origin",
       {kRoot, {Mon(kRight), Mon(kLeft)}, {}, {}, {}},
       kLeft},
      {"none marked and none at the origin: the first",
       {kRoot, {Mon({100, 50, 800, 600}), Mon({900, 0, 800, 600})}, {}, {}, {}},
       ScreenRect{100, 50, 800, 600}},
      {"no monitor list: Xinerama's first head",
       {kRoot, {}, {kRight, kLeft}, {}, {}},
       kRight},
      {"one unmarked monitor while Xinerama has more heads: the first head",
       {kRoot, {Mon({0, 0, 1280, 1024})}, {{0, 0, 800, 600}, {800, 0, 640, 700}}, {}, {}},
       ScreenRect{0, 0, 800, 600}},
      {"one unmarked monitor and one head: the monitor",
       {kRoot, {Mon({0, 0, 1280, 1024})}, {{0, 0, 1280, 1024}}, {}, {}},
       ScreenRect{0, 0, 1280, 1024}},
      {"one monitor marked primary wins over more heads",
       {kRoot, {Mon(kLeft, true)}, {kRight, kLeft}, {}, {}},
       kLeft},
      {"neither: the root", {kRoot, {}, {}, {}, {}}, kRoot},
  };
  for (const PrimaryCase& c : cases) {
    const MonitorLayout layout = ChooseLayout(c.report);
    EXPECT_EQ(layout.primary, c.primary) << c.what;
    // With no panels and no work area the floor is the primary's bottom.
    EXPECT_EQ(layout.workArea, c.primary) << c.what;
    // The floor is a height measured down from the work area's top, not a coordinate on the root.
    EXPECT_EQ(layout.FloorHeight(), c.primary.height) << c.what;
  }
}

// Wayland's outputs: none marked; the desktop's order of outputs where it has one.
TEST(MonitorsTest, ChoosesThePrimaryOutputByTheDesktopsOrderElseTheCorner) {
  // Names matter here, unlike in the rows for X: the order refers to outputs by name, so it can
  // only be followed where the names match.
  struct Case {
    const char* what;
    std::vector<Monitor> outputs;
    std::vector<std::string> order;
    ScreenRect primary;
  };
  // Directly under kLeft, so its corner is not the desktop's. In the last row it is chosen because
  // the other output still has an empty rectangle, even though the order names that one first.
  const ScreenRect below{0, 1024, 1280, 800};
  const std::vector<Case> cases = {
      {"the first of the order, though not at the corner",
       {Mon(kLeft, false, "A"), Mon(kRight, false, "B")}, {"B", "A"}, kRight},
      {"names in the order that are no output are passed over",
       {Mon(kLeft, false, "A"), Mon(kRight, false, "B")}, {"GONE", "B"}, kRight},
      {"no order: the output at the top-left corner of the desktop",
       {Mon(kRight, false, "B"), Mon(kLeft, false, "A")}, {}, kLeft},
      {"an output that claims to be primary itself does not count",
       {Mon(kRight, true, "B"), Mon(kLeft, false, "A")}, {}, kLeft},
      {"none at the corner: the first",
       {Mon({100, 0, 800, 600}, false, "A"), Mon({0, 50, 100, 600}, false, "B")}, {},
       ScreenRect{100, 0, 800, 600}},
      {"an output not yet described is no candidate",
       {Mon({}, false, "NEW"), Mon(below, false, "A")}, {"NEW"}, below},
  };
  for (const Case& c : cases) {
    // The outputs pass through the same ChooseLayout as an X report. ReportOfOutputs therefore has
    // to settle the primary in the report itself, dropping a mark an output brings along.
    const DesktopReport report = ReportOfOutputs(c.outputs, c.order);
    EXPECT_EQ(ChooseLayout(report).primary, c.primary) << c.what;
  }
  const DesktopReport two = ReportOfOutputs({Mon(kRight), Mon(below)}, {});
  // No root is given for outputs, so it is computed as the box around them: the right edge is 1280
  // + 1200 = 2480, and the bottom is the larger of 1920 and 1024 + 800 = 1824.
  EXPECT_EQ(two.root, (ScreenRect{0, 0, 2480, 1920}));
}

TEST(MonitorsTest, ListsTheMonitorsFromWhereThePrimaryCame) {
  // One unmarked monitor spans the whole root while there are two heads. The list has to come from
  // the heads, as the primary does; otherwise the primary would not be among the monitors listed.
  DesktopReport heads{kRoot, {Mon({0, 0, 2480, 1920})}, {kLeft, kRight}, {}, {}};
  EXPECT_EQ(ChooseLayout(heads).monitors, (std::vector<ScreenRect>{kLeft, kRight}));
  // Here a monitor is marked, so the single head covering the root is ignored, and the monitors
  // are listed as reported.
  DesktopReport randr{kRoot, {Mon(kRight, true), Mon(kLeft)}, {kRoot}, {}, {}};
  EXPECT_EQ(ChooseLayout(randr).monitors, (std::vector<ScreenRect>{kRight, kLeft}));
  // With nothing reported the root stands in as the only monitor, so the list is not empty.
  DesktopReport none{kRoot, {}, {}, {}, {}};
  EXPECT_EQ(ChooseLayout(none).monitors, (std::vector<ScreenRect>{kRoot}));
}

TEST(MonitorsTest, MonitorsCountAsFarAsTheyLieOnTheRoot) {
  // RandR lets a client define a monitor anywhere, the root's edges notwithstanding.
  const ScreenRect beyond{3000, 0, 800, 600}, across{2000, 1500, 1280, 1024};
  // Clipping comes before the choice. The one across the corner keeps 2480 - 2000 = 480 by 1920 -
  // 1500 = 420. The one starting at -400, -300 keeps 1280 - 400 = 880 by 1024 - 300 = 724 and then
  // lies at the origin, which is why it wins over kRight, listed before it. A mark on a monitor
  // wholly outside counts for nothing.
  const std::vector<PrimaryCase> cases = {
      {"a primary wholly outside: left out, the one at the origin instead",
       {kRoot, {Mon(beyond, true), Mon(kRight), Mon(kLeft)}, {}, {}, {}},
       kLeft},
      {"a primary across the root's corner: the part on the root",
       {kRoot, {Mon(across, true), Mon(kLeft)}, {}, {}, {}},
       ScreenRect{2000, 1500, 480, 420}},
      {"one above and left of the root's origin: the part on the root, at the origin",
       {kRoot, {Mon(kRight), Mon({-400, -300, 1280, 1024})}, {}, {}, {}},
       ScreenRect{0, 0, 880, 724}},
      {"every monitor outside: Xinerama's heads",
       {kRoot, {Mon(beyond, true)}, {kRight, kLeft}, {}, {}},
       kRight},
      {"a head outside is no first head",
       {kRoot, {}, {beyond, kLeft}, {}, {}},
       kLeft},
      {"nothing on the root: the root",
       {kRoot, {Mon(beyond, true)}, {beyond}, {}, {}},
       kRoot},
  };
  for (const PrimaryCase& c : cases) {
    const MonitorLayout layout = ChooseLayout(c.report);
    EXPECT_EQ(layout.primary, c.primary) << c.what;
    EXPECT_EQ(layout.workArea, c.primary) << c.what;
    // The whole list is checked, not just the primary, since the other monitors have to be clipped
    // or left out too.
    for (const ScreenRect& m : layout.monitors) EXPECT_TRUE(kRoot.Contains(m)) << c.what;
  }
}

// A panel's strut in _NET_WM_STRUT_PARTIAL's order.
Strut Partial(std::vector<std::uint32_t> values) { return Strut::FromValues(values, kRoot); }

// The primary is kLeft in each row, so the expected area differs from 0, 0, 1280, 1024 only by
// what the panels or a reported work area take away.
struct WorkAreaCase {
  const char* what;
  DesktopReport report;
  ScreenRect workArea;
};

TEST(MonitorsTest, TheWorkAreaIsThePrimaryLessItsPanels) {
  const std::vector<Monitor> both = {Mon(kLeft, true), Mon(kRight)};
  // The first four values are the depths at the left, right, top and bottom; pairs of first and
  // last pixel along each edge follow, the last one included, hence 1279 and 2479. Depths count
  // from the root's edge: 1920 - 1024 + 30 = 926 puts the panel's top at 1920 - 926 = 994, 30
  // above the primary's bottom. With 24 taken at the top as well, 970 remain. A depth of 1500
  // exceeds the primary's 1024 and is disregarded.
  const std::vector<WorkAreaCase> cases = {
      {"a bottom panel on the shorter primary reaches up from the root's bottom",
       {kRoot, both, {}, {Partial({0, 0, 0, 1920 - 1024 + 30, 0, 0, 0, 0, 0, 0, 0, 1279})}, {}},
       ScreenRect{0, 0, 1280, 994}},
      {"a top panel on the primary: the floor comes up by its height",
       {kRoot, both, {}, {Partial({0, 0, 24, 0, 0, 0, 0, 0, 0, 1279, 0, 0})}, {}},
       ScreenRect{0, 24, 1280, 1000}},
      {"a top and a bottom panel",
       {kRoot,
        both,
        {},
        {Partial({0, 0, 24, 0, 0, 0, 0, 0, 0, 1279, 0, 0}),
         Partial({0, 0, 0, 1920 - 1024 + 30, 0, 0, 0, 0, 0, 0, 0, 1279})},
        {}},
       ScreenRect{0, 24, 1280, 970}},
      {"a panel on the other monitor leaves the primary whole",
       {kRoot, both, {}, {Partial({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 1280, 2479})}, {}},
       kLeft},
      {"a left panel, as _NET_WM_STRUT gives it (the whole edge)",
       {kRoot, both, {}, {Strut::FromValues({64, 0, 0, 0}, kRoot)}, {}},
       ScreenRect{64, 0, 1216, 1024}},
      {"panels that would leave nothing leave the primary whole",
       {kRoot, both, {}, {Partial({0, 0, 1500, 0, 0, 0, 0, 0, 0, 1279, 0, 0})}, {}},
       kLeft},
      {"no panels: the desktop's work area clipped to the primary",
       {kRoot, both, {}, {}, ScreenRect{0, 0, 2480, 1890}},
       ScreenRect{0, 0, 1280, 1024}},
      {"no panels, a work area short of the primary's bottom",
       {kRoot, both, {}, {}, ScreenRect{0, 20, 2480, 980}},
       ScreenRect{0, 20, 1280, 980}},
      {"a work area off the primary is no work area of it",
       {kRoot, both, {}, {}, ScreenRect{1280, 0, 1200, 1800}},
       kLeft},
      {"the system's own work area of the monitor comes first",
       {kRoot,
        {Monitor{kLeft, "", true, ScreenRect{0, 0, 1280, 984}}, Mon(kRight)},
        {},
        {Partial({0, 0, 24, 0, 0, 0, 0, 0, 0, 1279, 0, 0})},
        {}},
       ScreenRect{0, 0, 1280, 984}},
  };
  for (const WorkAreaCase& c : cases) {
    const MonitorLayout layout = ChooseLayout(c.report);
    EXPECT_EQ(layout.workArea, c.workArea) << c.what;
    // A top panel lowers the floor's height too: 24 off the top gives 1000, though the bottom edge
    // itself has not moved.
    EXPECT_EQ(layout.FloorHeight(), c.workArea.height) << c.what;
  }
}

TEST(MonitorsTest, TheWorkAreaOfAPrimaryNotAtTheOrigin) {
  // The primary on the right, a bottom panel across it: the floor counts from the primary's
  // top, whatever the monitor's place on the root.
  const DesktopReport report{
      kRoot, {Mon(kLeft), Mon(kRight, true)}, {},
      {Partial({0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 1280, 2479})}, {}};
  const MonitorLayout layout = ChooseLayout(report);
  EXPECT_EQ(layout.primary, kRight);
  // This primary reaches the root's bottom, so the strut's 30 comes off directly: 1920 - 30 =
  // 1890. The x of 1280 stays in the work area, which is in root coordinates.
  EXPECT_EQ(layout.workArea, (ScreenRect{1280, 0, 1200, 1890}));
  EXPECT_EQ(layout.FloorHeight(), 1890);
}

// RescuePlace compares the layouts before and after a change and returns a new rectangle only for
// a window that has to move; no value means that it stays where it is.
TEST(MonitorsTest, StrandedWindowsComeBackJustInsideThePrimary) {
  const MonitorLayout before = ChooseLayout({kRoot, {Mon(kLeft, true), Mon(kRight)}, {}, {}, {}});
  const MonitorLayout after = ChooseLayout({kRoot, {Mon(kLeft, true)}, {}, {}, {}});
  struct Case {
    const char* what;
    ScreenRect window;
    std::optional<ScreenRect> place;
  };
  // A stranded window moves only as far as needed: x 1600 becomes 1280 - 64 = 1216 while y 500 is
  // kept, and y 1500 becomes 1024 - 64 = 960. At x 1250 a strip of 30 columns is still on the
  // primary, which is enough to stay. The jumping window was on no monitor before, so it has lost
  // none. The large one keeps its size; aligning its right edge would give x -120, so the top-left
  // corner takes precedence.
  const std::vector<Case> cases = {
      {"on the monitor that went away", {1600, 500, 64, 64}, ScreenRect{1216, 500, 64, 64}},
      {"low on the taller monitor that went away", {2000, 1500, 64, 64},
       ScreenRect{1216, 960, 64, 64}},
      {"across the seam: still on the primary, stays", {1250, 500, 64, 64}, std::nullopt},
      {"on the primary all along", {100, 100, 64, 64}, std::nullopt},
      {"above the top at the height of a jump, on no monitor before either",
       {100, -400, 64, 64}, std::nullopt},
      {"larger than the primary: its corner at the primary's", {1500, 10, 1400, 1100},
       ScreenRect{0, 0, 1400, 1100}},
  };
  for (const Case& c : cases) EXPECT_EQ(RescuePlace(c.window, before, after), c.place) << c.what;
}

TEST(MonitorsTest, APrimaryThatChangesMovesNothing) {
  // The primary flag goes from the left monitor to the right one: both are still there, so
  // nothing is stranded, and the origin moves to the new primary's corner.
  const MonitorLayout before = ChooseLayout({kRoot, {Mon(kLeft, true), Mon(kRight)}, {}, {}, {}});
  // Only the mark differs from the layout before; the rectangles are the same.
  const MonitorLayout after = ChooseLayout({kRoot, {Mon(kLeft), Mon(kRight, true)}, {}, {}, {}});
  EXPECT_EQ(after.primary.x, 1280);
  EXPECT_EQ(after.primary.y, 0);
  // One window on each monitor, so neither the old primary nor the new one may pull a window over.
  for (const ScreenRect window : {ScreenRect{100, 100, 64, 64}, ScreenRect{1500, 900, 64, 64}})
    EXPECT_EQ(RescuePlace(window, before, after), std::nullopt);
}

TEST(MonitorsTest, ThePrimaryGoneTheNextOneTakesItsCharacters) {
  // The primary at the origin is removed: the right monitor becomes the primary (the first
  // left), and what stood on the old one is put inside its left edge.
  const MonitorLayout before = ChooseLayout({kRoot, {Mon(kLeft), Mon(kRight)}, {}, {}, {}});
  // The remaining monitor is neither marked nor at the origin, so it becomes the primary as the
  // first in the list.
  const MonitorLayout after = ChooseLayout({kRoot, {Mon(kRight)}, {}, {}, {}});
  EXPECT_EQ(after.primary, kRight);
  // The window lies left of the new primary, so x goes up from 640 to 1280, while y 512 is already
  // within its height and is kept.
  EXPECT_EQ(RescuePlace({640, 512, 64, 64}, before, after), (ScreenRect{1280, 512, 64, 64}));
}

TEST(MonitorsTest, ANewResolutionCountsAsTheOldMonitorGone) {
  const MonitorLayout before = ChooseLayout({kRoot, {Mon({0, 0, 1920, 1080}, true)}, {}, {}, {}});
  const MonitorLayout after = ChooseLayout({kRoot, {Mon({0, 0, 1024, 768}, true)}, {}, {}, {}});
  // The window's old place is beyond the smaller screen, so both coordinates are pulled in: 1024 -
  // 64 = 960 and 768 - 64 = 704.
  EXPECT_EQ(RescuePlace({1500, 900, 64, 64}, before, after), (ScreenRect{960, 704, 64, 64}));
  // Still within 1024 x 768, so it stays although its monitor's rectangle has changed.
  EXPECT_EQ(RescuePlace({500, 300, 64, 64}, before, after), std::nullopt);
}

}  // namespace
}  // namespace wisplet::platform

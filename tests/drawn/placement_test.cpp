// Where the drawn menu's panes stand: at the pointer, flipped at the work area's edges, kept
// inside it, and submenus beside their item on the side with room.
#include <gtest/gtest.h>

#include "drawn_fixture.h"
#include "platform/drawn/placement.h"

namespace wisplet::platform::drawn::testing {
namespace {

TEST(PopupPlace, AtThePointerFlippedAtTheEdgesAndKeptInside) {
  // Edges are exclusive: x runs from 100 up to 1100 and y from 40 up to 740. The non-zero origin
  // makes a placement that measures from 0 fail.
  const ScreenRect work{100, 40, 1000, 700};  // a panel above and one to the left
  struct Case {
    const char* name;
    int width, height, x, y;
    ScreenRect expected;
  };
  // Each axis is settled by itself. At x 1050 a 200-wide pane would end at 1250, past 1100, so its
  // right edge goes to the pointer: 1050 - 200 = 850. With height 900 at y 300, flipping gives
  // -600, which is then held at the top, 40. Ending exactly on 1100 and 740 still counts as
  // fitting.
  const std::vector<Case> cases = {
      {"room below and to the right", 200, 150, 300, 200, {300, 200, 200, 150}},
      {"flips left at the right edge", 200, 150, 1050, 200, {850, 200, 200, 150}},
      {"flips up at the bottom", 200, 150, 300, 700, {300, 550, 200, 150}},
      {"both at the bottom-right corner", 200, 150, 1099, 739, {899, 589, 200, 150}},
      {"a pointer on the panel is brought inside", 200, 150, 10, 5, {100, 40, 200, 150}},
      {"flipped past the left edge it stays inside", 200, 150, 150, 200, {150, 200, 200, 150}},
      {"taller than the work area: at its top", 200, 900, 300, 300, {300, 40, 200, 900}},
      {"exactly to the edge needs no flip", 200, 150, 900, 590, {900, 590, 200, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlacePopup(c.width, c.height, c.x, c.y, work), c.expected);
  }
}

TEST(SubmenuPlace, BesideItsItemOnTheSideWithRoom) {
  const ScreenRect work{0, 0, 1000, 800};
  struct Case {
    const char* name;
    ScreenRect parent;
    int itemTop;
    Side preferred;
    ScreenRect expected;
    Side side;
  };
  const int w = 150, h = 200, offset = 5;
  // The top is itemTop - offset, 150 - 5 = 145, unless the pane would cross the bottom: 695 + 200
  // = 895 exceeds 800, so it rises to 600. In the last case the parent spans 70 to 950, leaving 70
  // on the left and 50 on the right; left wins, and 70 - 150 = -80 is brought to 0.
  const std::vector<Case> cases = {
      {"to the right, first item level with its opener", {100, 100, 200, 300}, 150, Side::Right,
       {300, 145, w, h}, Side::Right},
      {"to the left where the right has no room", {800, 100, 180, 300}, 150, Side::Right,
       {650, 145, w, h}, Side::Left},
      {"a cascade that went left keeps going left", {400, 100, 180, 300}, 150, Side::Left,
       {250, 145, w, h}, Side::Left},
      {"and turns right where the left has no room", {100, 100, 180, 300}, 150, Side::Left,
       {280, 145, w, h}, Side::Right},
      {"rises where it would cross the bottom", {100, 400, 200, 300}, 700, Side::Right,
       {300, 600, w, h}, Side::Right},
      {"neither side fits: the wider side, inside", {70, 0, 880, 300}, 10, Side::Right,
       {0, 5, w, h}, Side::Left},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SubmenuPlace place = PlaceSubmenu(w, h, c.parent, c.itemTop, offset, c.preferred, work);
    EXPECT_EQ(place.rect, c.expected);
    // The side is checked as well as the rectangle because a cascade passes it on as the next
    // submenu's preference.
    EXPECT_EQ(place.side, c.side);
  }
}

// The whole menu opened at the work area's corners: every pane inside it, and the submenus
// on the side away from the edge.
TEST(MenuPlace, EveryPaneStaysInsideTheWorkArea) {
  Text text(96);
  TestClock clock;
  const ScreenRect work{0, 30, 1024, 700};
  struct Case {
    const char* name;
    int x, y;
    bool submenuLeft;
  };
  // The far corners are the last pixels inside: 0 + 1024 - 1 = 1023 and 30 + 700 - 1 = 729.
  const std::vector<Case> cases = {
      {"top-left", 0, 30, false},
      {"top-right", 1023, 30, true},
      {"bottom-left", 0, 729, false},
      {"bottom-right", 1023, 729, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menu menu(ProgramEntries(40), text, clock, work, c.x, c.y);
    for (Key key : {Key::Down, Key::Right, Key::Down, Key::Down, Key::Right}) menu.KeyPress(key);
    const std::vector<PaneView> panes = menu.Panes();
    // With fewer panes the loops below could pass without testing a submenu.
    ASSERT_EQ(panes.size(), 3u);
    for (const PaneView& pane : panes) EXPECT_TRUE(work.Contains(pane.place));
    for (std::size_t i = 1; i < panes.size(); ++i) {
      EXPECT_EQ(panes[i].place.x < panes[i - 1].place.x, c.submenuLeft);
      // Only neighbouring panes are compared, not the first with the third.
      EXPECT_FALSE(panes[i].place.Overlaps(panes[i - 1].place));
    }
  }
}

}  // namespace
}  // namespace wisplet::platform::drawn::testing

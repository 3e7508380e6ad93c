// The drawn menu's behaviour through the input a backend delivers, in virtual time: keys,
// hover and its delay, which button chooses, and how often; outside clicks and losing focus.
#include <gtest/gtest.h>

#include "drawn_fixture.h"

namespace wisplet::platform::drawn::testing {
namespace {

// Row indices into ProgramEntries, counting the separators, so rows 1, 3 and 5 are separators and
// the selectable rows are the even ones.
constexpr int kSetting = 0, kFavourites = 2, kVersion = 4, kExit = 6;

// GoogleTest builds a new fixture for each test, but the cases looped over inside one test share
// this text and clock. Virtual time therefore runs on from case to case, and waits are relative to
// the current time.
class MenuTest : public ::testing::Test {
 protected:
  Text text{96};
  TestClock clock;
  ScreenRect work{0, 0, 1280, 1000};
};

// One pane per level after a path of keys: the highlighted row on each, or the menu closed.
TEST_F(MenuTest, KeyboardPaths) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::vector<int> highlights;  // per open pane, the menu first; empty: closed
    std::optional<int> chosen;
  };
  // The keys trace through the wrap and the levels. Five Downs visit rows 0, 2, 4, 6 and then 0
  // again. In "Up and Down move within the submenu", Right opens 設定 on its row 0, Up wraps to its
  // last row 3, Right opens that row's submenu on row 0 and Down moves to row 1, giving {0, 3, 1}.
  const std::vector<Case> cases = {
      {"opens with no item highlighted", {}, {-1}, {}},
      {"Down highlights the first item", {Key::Down}, {kSetting}, {}},
      {"Up from none highlights the last", {Key::Up}, {kExit}, {}},
      {"Down skips separators", {Key::Down, Key::Down}, {kFavourites}, {}},
      {"Down wraps from the last to the first",
       {Key::Down, Key::Down, Key::Down, Key::Down, Key::Down}, {kSetting}, {}},
      {"Up wraps from the first to the last", {Key::Down, Key::Up}, {kExit}, {}},
      {"Home and End", {Key::End, Key::Home}, {kSetting}, {}},
      {"Right opens a submenu with its first item", {Key::Down, Key::Right}, {kSetting, 0}, {}},
      {"Enter opens a submenu with its first item", {Key::Down, Key::Enter}, {kSetting, 0}, {}},
      {"Right on a command does nothing", {Key::Up, Key::Right}, {kExit}, {}},
      {"Right with nothing highlighted does nothing", {Key::Right}, {-1}, {}},
      {"Left closes one level", {Key::Down, Key::Right, Key::Right, Key::Left}, {kSetting, 0}, {}},
      {"Escape closes one level", {Key::Down, Key::Right, Key::Escape}, {kSetting}, {}},
      {"Left on the menu itself does nothing", {Key::Down, Key::Left}, {kSetting}, {}},
      {"Escape on the menu itself closes it", {Key::Down, Key::Escape}, {}, {}},
      {"Enter with nothing highlighted does nothing", {Key::Enter}, {-1}, {}},
      {"Enter chooses", {Key::Up, Key::Enter}, {}, kCmdExit},
      {"Space chooses", {Key::Up, Key::Up, Key::Space}, {}, kCmdVersion},
      {"a command three levels down",
       {Key::Down, Key::Right, Key::Right, Key::Down, Key::Enter}, {}, kCmdCountBase + 1},
      {"Up and Down move within the submenu",
       {Key::Down, Key::Right, Key::Up, Key::Right, Key::Down}, {kSetting, 3, 1}, {}},
      {"keys after a choice do nothing", {Key::Up, Key::Enter, Key::Escape, Key::Down}, {},
       kCmdExit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new menu for each case, so no highlight, open pane or choice carries over from the
    // previous one.
    Menu menu(ProgramEntries(3), text, clock, work, 100, 100);
    for (Key key : c.keys) menu.KeyPress(key);
    std::vector<int> highlights;
    // An open pane without a highlight still contributes -1, so the list is empty only when no
    // pane is left. That is why an empty expectation can also stand for Closed() below.
    for (int id : PaneIds(menu)) highlights.push_back(menu.HighlightOf(id));
    EXPECT_EQ(highlights, c.highlights);
    EXPECT_EQ(menu.Closed(), c.highlights.empty());
    EXPECT_EQ(menu.Chosen(), c.chosen);
  }
}

// Pointer steps on the panes of the chain as it stands: level 0 is the menu.
struct Step {
  enum Op { Move, Press, Release, Wait, Leave, PressOutside, Wheel, Cancel } op;
  // Ignored by the steps that address no pane: Wait, PressOutside and Cancel.
  int level = 0;
  int row = 0;
  int arg = kButtonLeft;  // the button; the milliseconds of a Wait
};

// Plays the steps as a backend would deliver them, turning a level and row into a pane id and a
// point. Time moves only in Wait steps; the others all happen at the clock's current instant.
void RunSteps(Menu& menu, TestClock& clock, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    // Read again before every step, because the step before may have opened or closed panes. Level
    // 1 can be a different pane, with another id, from one step to the next.
    const std::vector<int> ids = PaneIds(menu);
    // A level that is not open becomes kNoPane. In "only the first release chooses" the first
    // release closes the menu, so the second one arrives without a pane and must leave the choice
    // as it was.
    const int pane = s.level < static_cast<int>(ids.size()) ? ids[static_cast<std::size_t>(s.level)]
                                                            : Menu::kNoPane;
    const ScreenRect row = menu.RowPlace(pane, s.row);
    // The middle of the row, in the pane's own coordinates, keeps the point clear of the
    // neighbouring rows whatever height the font gives them.
    const int x = row.x + row.width / 2, y = row.y + row.height / 2;
    switch (s.op) {
      case Step::Move: menu.Motion(pane, x, y); break;
      case Step::Press: menu.Press(pane, s.arg, x, y); break;
      case Step::Release: menu.Release(pane, s.arg, x, y); break;
      // Advance also fires the menu's timer when it falls due. Setting the clock alone would not
      // open a submenu, since the menu acts on a delay in Timer().
      case Step::Wait: Advance(menu, clock, s.arg); break;
      case Step::Leave: menu.Leave(pane); break;
      // 5000,5000 lies far beyond the 1280 by 1000 work area, so the point can't fall on a pane.
      case Step::PressOutside: menu.Press(Menu::kNoPane, s.arg, 5000, 5000); break;
      case Step::Wheel: menu.Wheel(pane, s.arg); break;
      case Step::Cancel: menu.Cancel(); break;
    }
  }
}

TEST_F(MenuTest, PointerPaths) {
  using S = Step;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> highlights;  // per open pane; empty: closed
    std::optional<int> chosen;
  };
  // The waits of 100 and 300 ms rely on kHoverDelayMs lying between them: 100 must be too short to
  // open a submenu and 300 long enough. In the case that moves across into the open submenu, the
  // pointer passes お気に入り for 100 ms and then rests on row 3 of 設定's submenu. The menu's highlight
  // goes back to 設定 and row 3 opens its own submenu, giving {0, 3, -1}.
  const std::vector<Case> cases = {
      {"hover highlights the item under the pointer", {{S::Move, 0, kVersion}}, {kVersion}, {}},
      {"a submenu waits for the hover delay",
       {{S::Move, 0, kSetting}, {S::Wait, 0, 0, Menu::kHoverDelayMs - 1}}, {kSetting}, {}},
      {"and opens when it has passed, nothing highlighted in it",
       {{S::Move, 0, kSetting}, {S::Wait, 0, 0, Menu::kHoverDelayMs}}, {kSetting, -1}, {}},
      {"moving on before the delay opens nothing",
       {{S::Move, 0, kSetting}, {S::Wait, 0, 0, 100}, {S::Move, 0, kVersion},
        {S::Wait, 0, 0, 1000}}, {kVersion}, {}},
      {"moving across the menu into the open submenu keeps it open",
       {{S::Move, 0, kSetting}, {S::Wait, 0, 0, 300}, {S::Move, 0, kFavourites},
        {S::Wait, 0, 0, 100}, {S::Move, 1, 3}, {S::Wait, 0, 0, 1000}}, {kSetting, 3, -1}, {}},
      {"resting on another item lets the submenu go and opens that item's",
       {{S::Move, 0, kSetting}, {S::Wait, 0, 0, 300}, {S::Move, 0, kFavourites},
        {S::Wait, 0, 0, 300}}, {kFavourites, -1}, {}},
      {"resting on a command closes the submenu",
       {{S::Move, 0, kSetting}, {S::Wait, 0, 0, 300}, {S::Move, 0, kExit},
        {S::Wait, 0, 0, 300}}, {kExit}, {}},
      {"leaving the menu clears the highlight", {{S::Move, 0, kVersion}, {S::Leave, 0}}, {-1},
       {}},
      {"leaving keeps the way to an open submenu",
       {{S::Move, 0, kSetting}, {S::Wait, 0, 0, 300}, {S::Leave, 0}}, {kSetting, -1}, {}},
      {"a left release on a command chooses it",
       {{S::Move, 0, kExit}, {S::Release, 0, kExit}}, {}, kCmdExit},
      {"so does one without a hover first", {{S::Release, 0, kVersion}}, {}, kCmdVersion},
      {"a press and release in a submenu",
       {{S::Press, 0, kSetting}, {S::Release, 0, kSetting}, {S::Move, 1, 0},
        {S::Wait, 0, 0, 300}, {S::Press, 2, 2}, {S::Release, 2, 2}}, {}, kCmdCountBase + 2},
      {"only the first release chooses",
       {{S::Release, 0, kExit}, {S::Release, 0, kVersion}}, {}, kCmdExit},
      {"a right release does not choose", {{S::Release, 0, kExit, kButtonRight}}, {-1}, {}},
      {"nor a middle one", {{S::Release, 0, kExit, kButtonMiddle}}, {-1}, {}},
      {"a right press and release does nothing",
       {{S::Move, 0, kExit}, {S::Press, 0, kExit, kButtonRight},
        {S::Release, 0, kExit, kButtonRight}}, {kExit}, {}},
      {"a release on a separator does nothing", {{S::Release, 0, 1}}, {-1}, {}},
      {"a press on a submenu item opens it at once", {{S::Press, 0, kFavourites}},
       {kFavourites, -1}, {}},
      {"a press outside closes the menu choosing nothing",
       {{S::Move, 0, kExit}, {S::PressOutside}}, {}, {}},
      {"so does any button outside", {{S::PressOutside, 0, 0, kButtonRight}}, {}, {}},
      {"and a cancel (the grab or the focus lost)",
       {{S::Move, 0, kSetting}, {S::Wait, 0, 0, 300}, {S::Cancel}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menu menu(ProgramEntries(3), text, clock, work, 100, 100);
    RunSteps(menu, clock, c.steps);
    std::vector<int> highlights;
    for (int id : PaneIds(menu)) highlights.push_back(menu.HighlightOf(id));
    EXPECT_EQ(highlights, c.highlights);
    EXPECT_EQ(menu.Closed(), c.highlights.empty());
    EXPECT_EQ(menu.Chosen(), c.chosen);
  }
}

// An open submenu stays while the pointer heads for it across another item, however slowly,
// and gives way once the pointer turns from it.
TEST_F(MenuTest, TheOpenSubmenuWaitsWhileThePointerHeadsForIt) {
  // Both runs follow the same path down onto お気に入り and differ only in the horizontal direction
  // afterwards, so a different result comes from the heading alone.
  for (const bool towards : {true, false}) {
    SCOPED_TRACE(towards ? "towards the submenu" : "away from it");
    Menu menu(ProgramEntries(3), text, clock, work, 100, 100);
    const int top = PaneIds(menu)[0];
    const ScreenRect setting = menu.RowPlace(top, kSetting);
    const ScreenRect favourites = menu.RowPlace(top, kFavourites);
    menu.Motion(top, 60, setting.y + setting.height / 2);
    // Exactly the delay is enough, because Advance fires a timer that is due at the very end of
    // its span.
    Advance(menu, clock, Menu::kHoverDelayMs);
    ASSERT_EQ(PaneIds(menu).size(), 2u);
    // Kept to recognise this pane later: a submenu opened in its place has an id of its own.
    const int submenu = PaneIds(menu)[1];
    // Down onto お気に入り, then along it in steps, each well apart in time.
    for (int step = 0; step < 5; ++step) {
      // Step 0 is at x = 60 in both runs. After that x goes 75, 90, 105, 120 towards the submenu,
      // or 50, 40, 30, 20 away from it. With 100 ms after each step, the pointer spends 500 ms on
      // the item in all, longer than the 300 ms that opens a submenu in PointerPaths.
      menu.Motion(top, 60 + (towards ? 15 : -10) * step, favourites.y + favourites.height / 2);
      Advance(menu, clock, 100);
    }
    // Level 1 is filled either way, by 設定's submenu when it was kept or by that of お気に入り when it
    // gave way, so the id is compared and not the number of panes.
    EXPECT_EQ(PaneIds(menu)[1] == submenu, towards);
    // The highlight follows the pointer at once in both runs; only the change of submenu is held
    // back.
    EXPECT_EQ(menu.HighlightOf(top), kFavourites);
  }
}

// TakeUpdate hands over what has changed since the last call and starts afresh, so the test takes
// an update after each key whose effect it wants to see by itself.
TEST_F(MenuTest, UpdatesReportEachPaneOnceAsItComesAndGoes) {
  Menu menu(ProgramEntries(3), text, clock, work, 100, 100);
  const MenuUpdate first = menu.TakeUpdate();
  ASSERT_EQ(first.opened.size(), 1u);
  const int top = first.opened[0];
  // Nothing happened in between, so the pane already reported must not be reported as opened
  // again.
  EXPECT_TRUE(menu.TakeUpdate().opened.empty());

  menu.KeyPress(Key::Down);
  EXPECT_EQ(menu.TakeUpdate().redrawn, std::vector<int>{top});
  menu.KeyPress(Key::Right);
  const MenuUpdate sub = menu.TakeUpdate();
  ASSERT_EQ(sub.opened.size(), 1u);
  EXPECT_NE(sub.opened[0], top);
  menu.KeyPress(Key::Escape);
  EXPECT_EQ(menu.TakeUpdate().closed, sub.opened);
  // The same submenu again is a new pane: the backend made and dropped the other one.
  menu.KeyPress(Key::Right);
  const MenuUpdate again = menu.TakeUpdate();
  ASSERT_EQ(again.opened.size(), 1u);
  EXPECT_NE(again.opened[0], sub.opened[0]);
  menu.KeyPress(Key::Escape);
  menu.KeyPress(Key::Escape);
  const MenuUpdate closed = menu.TakeUpdate();
  // Two Escapes without a take between them add up in one update, the submenu before the menu it
  // hangs from.
  EXPECT_EQ(closed.closed, (std::vector<int>{again.opened[0], top}));
  EXPECT_TRUE(menu.Panes().empty());
}

// The favourites of a large character collection: every one can be reached and chosen, by
// keys, the wheel and the scroll arrows, and the list never leaves the work area.
class LongMenuTest : public MenuTest {
 protected:
  static constexpr int kCount = 10000;
  // The text, clock and work area belong to the base class, so they exist before the menu that
  // uses them and outlive it. The two Downs reach お気に入り past the separator, and Right opens its
  // list with row 0 highlighted.
  LongMenuTest() : menu(ProgramEntries(kCount), text, clock, work, 100, 100) {
    menu.KeyPress(Key::Down);
    menu.KeyPress(Key::Down);
    menu.KeyPress(Key::Right);
    // at() throws if the submenu did not open, so the test fails here and not later on a wrong
    // pane.
    favourites = PaneIds(menu).at(1);
    height = Favourites().place.height;
  }
  PaneView Favourites() { return menu.Panes().at(1); }
  // RowPlace is relative to the pane and follows the scrolling: a row scrolled off the top has a
  // negative y. Both edges must fit, so a row cut off at either end does not count as in view.
  bool InView(int row) {
    const ScreenRect place = menu.RowPlace(favourites, row);
    return place.y >= 0 && place.Bottom() <= height;
  }
  Menu menu;
  int favourites = 0;
  int height = 0;
};

TEST_F(LongMenuTest, ScrollsInsideTheWorkAreaAndReachesEveryItemByKeys) {
  EXPECT_TRUE(work.Contains(Favourites().place));
  EXPECT_EQ(menu.HighlightOf(favourites), 0);
  // ASSERT inside the loop ends the test at the first wrong row, where EXPECT could report
  // thousands of failures.
  for (int expected = 1; expected < kCount; ++expected) {
    menu.KeyPress(Key::Down);
    ASSERT_EQ(menu.HighlightOf(favourites), expected);
    ASSERT_TRUE(InView(expected)) << expected;
  }
  // With the last row, 9999, highlighted, the first visible row must be at least 9941, so at most
  // 59 rows lie from there to the end. A view that had stayed behind would fail this.
  EXPECT_GT(menu.FirstVisibleOf(favourites), kCount - 60);
  menu.KeyPress(Key::Down);  // wraps to the top, and the view follows
  EXPECT_EQ(menu.HighlightOf(favourites), 0);
  EXPECT_EQ(menu.FirstVisibleOf(favourites), 0);
  menu.KeyPress(Key::End);
  EXPECT_TRUE(InView(kCount - 1));
  menu.KeyPress(Key::Enter);
  EXPECT_EQ(menu.Chosen(), kCmdFavouriteBase + kCount - 1);
}

TEST_F(LongMenuTest, PagesMoveByWhatIsInView) {
  menu.KeyPress(Key::PageDown);
  const int page = menu.HighlightOf(favourites);
  // The size of a page depends on the font's row height, so the test asks only for more than ten
  // rows and for PageUp to undo the move exactly.
  EXPECT_GT(page, 10);
  EXPECT_TRUE(InView(page));
  menu.KeyPress(Key::PageUp);
  EXPECT_EQ(menu.HighlightOf(favourites), 0);
}

TEST_F(LongMenuTest, TheWheelScrollsThreeRowsANotchAndStopsAtTheEnds) {
  // A positive notch scrolls down. One notch up from the top must leave the view at row 0 and not
  // go negative.
  menu.Wheel(favourites, -1);
  EXPECT_EQ(menu.FirstVisibleOf(favourites), 0);
  menu.Wheel(favourites, 2);
  EXPECT_EQ(menu.FirstVisibleOf(favourites), 6);
  // 10,000 notches ask for 30,000 rows, far more than there are, so the view has to stop with the
  // last row showing.
  menu.Wheel(favourites, kCount);
  // Where the view stops depends on the row height, so the position is read back and compared
  // after one more notch.
  const int last = menu.FirstVisibleOf(favourites);
  EXPECT_TRUE(InView(kCount - 1));
  menu.Wheel(favourites, 1);
  EXPECT_EQ(menu.FirstVisibleOf(favourites), last);
  // The item under the pointer after scrolling is the one a release chooses.
  const ScreenRect row = menu.RowPlace(favourites, kCount - 1);
  menu.Release(favourites, kButtonLeft, row.x + 5, row.y + row.height / 2);
  EXPECT_EQ(menu.Chosen(), kCmdFavouriteBase + kCount - 1);
}

TEST_F(LongMenuTest, RestingOnTheScrollArrowsScrollsAllTheWay) {
  const PaneView pane = Favourites();
  // The arrow strips are the pane's top and bottom ends.
  menu.Motion(favourites, pane.place.width / 2, pane.place.height - 3);
  Advance(menu, clock, Menu::kScrollRepeatMs * 5);
  const int after = menu.FirstVisibleOf(favourites);
  // Five repeat intervals must give at least four rows, which leaves room for one step fewer than
  // the intervals.
  EXPECT_GE(after, 4);
  // A minute of virtual time costs no waiting, as Advance jumps from one due time to the next.
  Advance(menu, clock, 60000);
  EXPECT_TRUE(InView(kCount - 1));
  EXPECT_FALSE(menu.TimerDue().has_value());  // it stops at the end
  menu.Motion(favourites, pane.place.width / 2, 2);
  Advance(menu, clock, 60000);
  EXPECT_EQ(menu.FirstVisibleOf(favourites), 0);
  // Leaving the arrow stops the scrolling.
  menu.Motion(favourites, pane.place.width / 2, pane.place.height - 3);
  Advance(menu, clock, 200);
  const int stopped = menu.FirstVisibleOf(favourites);
  menu.Leave(favourites);
  // If the timer still ran after Leave, this second would scroll the list on from where it
  // stopped.
  Advance(menu, clock, 1000);
  EXPECT_EQ(menu.FirstVisibleOf(favourites), stopped);
}

}  // namespace
}  // namespace wisplet::platform::drawn::testing

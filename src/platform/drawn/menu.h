// The drawn popup menu: the program's menu tree as panes (the menu and its open submenus),
// each a picture at a place on the screen, driven by the pointer and keys a backend delivers.
//
// A backend opens one at the pointer inside the work area, makes a window or surface for each
// pane TakeUpdate() reports opened, shows its picture at its place, copies the picture again
// for each pane reported redrawn and drops those reported closed; it grabs the pointer and
// keyboard while the menu is open, passes their events on with the pane they fall in (kNoPane
// outside every pane), calls Timer() when TimerDue() comes, and Cancel() when the menu loses
// the grab or the focus. When Closed(), Chosen() holds the command, if one was chosen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/drawn/drawing.h"
#include "platform/drawn/input.h"
#include "platform/drawn/menu_pane.h"
#include "platform/drawn/placement.h"
#include "platform/monitors.h"
#include "platform/platform.h"

namespace wisplet::platform::drawn {

struct PaneView {
  int id = 0;
  ScreenRect place;  // device pixels on the screen
  const Image* picture = nullptr;
};

// The panes that came, changed and went since the last update, as a backend takes them.
using MenuUpdate = drawing::PaneChanges;

class Menu {
 public:
  static constexpr int kNoPane = 0;
  // How long the pointer rests on an item before its submenu opens, or before an open
  // submenu gives way to the item the pointer moved on to.
  static constexpr int kHoverDelayMs = 225;
  // The pace of scrolling while the pointer rests on a scroll arrow.
  static constexpr int kScrollRepeatMs = 40;

  Menu(const std::vector<MenuEntry>& entries, const Text& text, Clock& clock,
       const ScreenRect& workArea, int pointerX, int pointerY);
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  std::vector<PaneView> Panes();  // the menu first, then each open submenu
  MenuUpdate TakeUpdate();

  // Pointer events, at (x, y) within the pane; buttons as platform.h numbers them.
  void Motion(int pane, int x, int y);
  void Press(int pane, int button, int x, int y);
  void Release(int pane, int button, int x, int y);
  void Wheel(int pane, int notches);  // positive: towards the end of the list
  void Leave(int pane);
  void KeyPress(Key key);
  void Timer();
  std::optional<std::int64_t> TimerDue() const;  // on the clock, when Timer() is next wanted
  // Closes the menu choosing nothing: a click outside it, a lost grab or focus.
  void Cancel();

  bool Closed() const { return closed_; }
  std::optional<int> Chosen() const { return chosen_; }

  // How an open pane stands: its highlighted row (-1: none), its first row in view, and where
  // a row is within it as it is scrolled now; -1 and an empty place for a pane not open.
  int HighlightOf(int pane) const;
  int FirstVisibleOf(int pane) const;
  ScreenRect RowPlace(int pane, int row) const;

 private:
  struct Open {
    int id;
    std::unique_ptr<MenuPane> pane;
    ScreenRect place;
    Side side;
    int opener;          // the parent's row that opened it; -1 for the menu itself
    bool shown = false;  // reported opened
  };
  struct Pending {
    std::size_t level;
    int row;  // the row whose submenu opens at that level, or -1: only close deeper ones
  };

  int LevelOf(int pane) const;  // -1 for none
  void CloseDeeperThan(std::size_t level);
  void OpenSubmenu(std::size_t level, int row, bool highlightFirst);
  void Choose(std::size_t level, int row);
  void Close();
  void Hover(std::size_t level, int row, int screenX, int screenY);
  bool AimsAtChild(std::size_t level, int screenX, int screenY) const;
  void StopScrolling();
  const std::vector<MenuEntry>* ChildEntries(std::size_t level, int row) const;

  std::vector<MenuEntry> entries_;
  const Text& text_;
  Clock& clock_;
  MenuMetrics metrics_;
  ScreenRect work_;
  std::vector<Open> chain_;
  std::vector<int> closedIds_;
  int nextId_ = 1;
  int pointerPane_ = kNoPane;
  int lastX_ = 0, lastY_ = 0;  // the pointer's last place on the screen
  std::optional<Pending> pending_;
  std::int64_t pendingDue_ = 0;
  struct Scrolling {
    std::size_t level;
    int step;
    std::int64_t since;
  };
  std::optional<Scrolling> scrolling_;
  std::int64_t scrollDue_ = 0;
  bool closed_ = false;
  std::optional<int> chosen_;
};

}  // namespace wisplet::platform::drawn

// The drawn popup menu's behaviour: hover, clicks, keys, submenus and scrolling.
#include "platform/drawn/menu.h"

#include <algorithm>

namespace wisplet::platform::drawn {

// Keeps the open panes in chain_, where index 0 is the menu and each later one the submenu opened
// from a row of the pane before it. Pointer and key events change highlights, open or close panes
// at once, or set pending_ and scrolling_ with a time each, which Timer() carries out when the
// clock gets there. TakeUpdate() then turns what happened into lists of pane ids. Closing empties
// chain_ for good, so the event handlers return early once closed_ is set, before they index it.
Menu::Menu(const std::vector<MenuEntry>& entries, const Text& text, Clock& clock,
           const ScreenRect& workArea, int pointerX, int pointerY)
    : entries_(entries), text_(text), clock_(clock), metrics_(text), work_(workArea) {
  if (work_.Empty()) work_ = {pointerX, pointerY, 1, 1};
  auto pane = std::make_unique<MenuPane>(entries_, text_, metrics_, work_.width, work_.height);
  const ScreenRect place = PlacePopup(pane->Width(), pane->Height(), pointerX, pointerY, work_);
  chain_.push_back({nextId_++, std::move(pane), place, Side::Right, -1});
  lastX_ = pointerX;
  lastY_ = pointerY;
}

Menu::~Menu() = default;

std::vector<PaneView> Menu::Panes() {
  std::vector<PaneView> views;
  for (Open& o : chain_) views.push_back({o.id, o.place, &o.pane->Picture()});
  return views;
}

// A pane is reported opened once; drawing it here also clears its dirty mark, so the next update
// does not list it as redrawn without a change. One that opened and closed between two updates
// appears in no list.
MenuUpdate Menu::TakeUpdate() {
  MenuUpdate update;
  update.closed = std::move(closedIds_);
  closedIds_.clear();
  for (Open& o : chain_) {
    if (!o.shown) {
      o.pane->Picture();
      o.shown = true;
      update.opened.push_back(o.id);
    } else if (o.pane->Dirty()) {
      o.pane->Picture();
      update.redrawn.push_back(o.id);
    }
  }
  return update;
}

int Menu::LevelOf(int pane) const {
  for (std::size_t i = 0; i < chain_.size(); ++i) {
    if (chain_[i].id == pane) return static_cast<int>(i);
  }
  return -1;
}

// Takes a row of -1 or past the end and answers null, so callers may pass a highlight unchecked. A
// submenu without entries still gives a list, an empty one.
const std::vector<MenuEntry>* Menu::ChildEntries(std::size_t level, int row) const {
  const MenuPane& pane = *chain_[level].pane;
  if (row < 0 || row >= static_cast<int>(pane.Entries().size())) return nullptr;
  const MenuEntry& entry = pane.Entries()[static_cast<std::size_t>(row)];
  return entry.kind == MenuEntry::Kind::Submenu ? &entry.children : nullptr;
}

// Keeps levels 0 to level and drops the rest, deepest first: with three panes open, level 0 closes
// the third, then the second. A pending opening or a scroll of a dropped level goes too, as its
// index would point past the chain; those of the levels kept stay.
void Menu::CloseDeeperThan(std::size_t level) {
  while (chain_.size() > level + 1) {
    // The backend has no window for a pane it was never told of, so such a pane goes unreported.
    if (chain_.back().shown) closedIds_.push_back(chain_.back().id);
    chain_.pop_back();
  }
  if (pending_ && pending_->level > level) pending_.reset();
  if (scrolling_ && scrolling_->level > level) scrolling_.reset();
}

void Menu::OpenSubmenu(std::size_t level, int row, bool highlightFirst) {
  const std::vector<MenuEntry>* entries = ChildEntries(level, row);
  if (entries == nullptr) return;
  CloseDeeperThan(level);
  pending_.reset();
  // Taken only after the deeper panes are gone, and not used after the push_back below, which may
  // move the chain's elements and leave this reference dangling.
  Open& parent = chain_[level];
  parent.pane->SetHighlight(row);
  // Before RowTop() is asked for: scrolling the row into view changes where it is, and the submenu
  // is placed by it.
  parent.pane->EnsureVisible(row);
  auto pane = std::make_unique<MenuPane>(*entries, text_, metrics_, work_.width, work_.height);
  const SubmenuPlace place =
      PlaceSubmenu(pane->Width(), pane->Height(), parent.place,
                   parent.place.y + parent.pane->RowTop(row), pane->FirstRowOffset(), parent.side,
                   work_);
  if (highlightFirst) pane->SetHighlight(pane->NextSelectable(-1, 1));
  chain_.push_back({nextId_++, std::move(pane), place.rect, place.side, row});
}

void Menu::Choose(std::size_t level, int row) {
  // Read before Close(), which empties the chain this looks into.
  chosen_ = chain_[level].pane->Entries()[static_cast<std::size_t>(row)].command;
  Close();
}

void Menu::Close() {
  // This leaves the menu itself, so the chain must not be empty on entry; Cancel() checks closed_
  // for that, and the other ways here come from handlers that have checked it.
  CloseDeeperThan(0);
  if (chain_.front().shown) closedIds_.push_back(chain_.front().id);
  chain_.clear();
  pending_.reset();
  scrolling_.reset();
  closed_ = true;
}

void Menu::Cancel() {
  if (!closed_) Close();
}

// Whether the pointer's step since its last place stays in the triangle between that place and the
// two corners of the submenu's near edge. From (100, 100), with the submenu's left edge at x 200
// from y 80 to 180, a step to (110, 105) gives crosses of 700, 9000 and 300, all of one sign, so
// it is inside; a step to (110, 130) gives 3200, 9000 and -2200, so it is not. No movement counts
// as not aiming.
bool Menu::AimsAtChild(std::size_t level, int screenX, int screenY) const {
  if (level + 1 >= chain_.size() || (screenX == lastX_ && screenY == lastY_)) return false;
  const Open& child = chain_[level + 1];
  const double ex = child.side == Side::Right ? child.place.x : child.place.Right();
  const double ax = lastX_, ay = lastY_, bx = ex, by = child.place.y, cx = ex,
               cy = static_cast<double>(child.place.Bottom());
  const auto cross = [](double x0, double y0, double x1, double y1, double x2, double y2) {
    return (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);
  };
  const double d1 = cross(ax, ay, bx, by, screenX, screenY);
  const double d2 = cross(bx, by, cx, cy, screenX, screenY);
  const double d3 = cross(cx, cy, ax, ay, screenX, screenY);
  const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
  const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

void Menu::Hover(std::size_t level, int row, int screenX, int screenY) {
  Open& open = chain_[level];
  const bool hasChild = level + 1 < chain_.size();
  const std::int64_t now = clock_.NowMs();
  // Back on the row whose submenu is open: whatever was about to replace or close it is called
  // off.
  if (hasChild && row == chain_[level + 1].opener) {
    open.pane->SetHighlight(row);
    pending_.reset();
    return;
  }
  open.pane->SetHighlight(row);
  // A row that opens nothing still makes a target, -1, which with a submenu open means closing it
  // after the delay.
  const int target = ChildEntries(level, row) != nullptr ? row : -1;
  const bool sameTarget = pending_ && pending_->level == level && pending_->row == target;
  if (hasChild) {
    // The open submenu stays while the pointer is on its way into it across other items.
    if (!sameTarget || AimsAtChild(level, screenX, screenY)) {
      // A new target, or a step towards the submenu, starts the delay afresh; other motion over
      // the same target lets it run out, and the submenu then gives way.
      pending_ = Pending{level, target};
      pendingDue_ = now + kHoverDelayMs;
    }
    return;
  }
  if (target < 0) {
    pending_.reset();
  } else if (!sameTarget) {
    // Motion within the same row keeps the first due time: entered at 0 ms, the row opens at 225
    // even if the pointer moved at 100.
    pending_ = Pending{level, target};
    pendingDue_ = now + kHoverDelayMs;
  }
}

void Menu::StopScrolling() { scrolling_.reset(); }

void Menu::Motion(int pane, int x, int y) {
  if (closed_) return;
  // A backend may report motion in another pane without a Leave for the last one, so that is made
  // up for here.
  if (pane != pointerPane_ && pointerPane_ != kNoPane) Leave(pointerPane_);
  pointerPane_ = pane;
  const int found = LevelOf(pane);
  if (found < 0) return;
  const auto level = static_cast<std::size_t>(found);
  const int screenX = chain_[level].place.x + x, screenY = chain_[level].place.y + y;
  int row = -1;
  const MenuPane::Zone zone = chain_[level].pane->ZoneAt(x, y, &row);
  if (zone == MenuPane::Zone::ScrollUp || zone == MenuPane::Zone::ScrollDown) {
    const int step = zone == MenuPane::Zone::ScrollUp ? -1 : 1;
    // Moving about on the same arrow must not restart the scroll, or its start time, from which
    // the speed follows, would never age.
    if (!scrolling_ || scrolling_->level != level || scrolling_->step != step) {
      const std::int64_t now = clock_.NowMs();
      scrolling_ = Scrolling{level, step, now};
      scrollDue_ = now + kScrollRepeatMs;
    }
  } else {
    if (scrolling_ && scrolling_->level == level) StopScrolling();
    // Inside a submenu, every pane it stems from shows the way to it.
    if (pending_ && pending_->level < level) pending_.reset();
    for (std::size_t k = 0; k < level; ++k) chain_[k].pane->SetHighlight(chain_[k + 1].opener);
    Hover(level, zone == MenuPane::Zone::Row ? row : -1, screenX, screenY);
  }
  // Set only after Hover(), whose aim test compares this place with the one before it.
  lastX_ = screenX;
  lastY_ = screenY;
}

// The highlight falls back to the row whose submenu is open, so the way to it stays marked.
// Dropping this level's pending change also keeps that submenu from closing once the pointer has
// crossed into it.
void Menu::Leave(int pane) {
  if (closed_) return;
  if (pane == pointerPane_) pointerPane_ = kNoPane;
  const int found = LevelOf(pane);
  if (found < 0) return;
  const auto level = static_cast<std::size_t>(found);
  if (scrolling_ && scrolling_->level == level) StopScrolling();
  if (pending_ && pending_->level == level) pending_.reset();
  chain_[level].pane->SetHighlight(level + 1 < chain_.size() ? chain_[level + 1].opener : -1);
}

void Menu::Press(int pane, int button, int x, int y) {
  if (closed_) return;
  const int found = LevelOf(pane);
  // A press of any button outside every pane closes the menu; only opening a submenu needs the
  // left one.
  if (found < 0) {
    Cancel();
    return;
  }
  const auto level = static_cast<std::size_t>(found);
  int row = -1;
  const MenuPane::Zone zone = chain_[level].pane->ZoneAt(x, y, &row);
  if (zone == MenuPane::Zone::ScrollUp || zone == MenuPane::Zone::ScrollDown) {
    chain_[level].pane->ScrollBy(zone == MenuPane::Zone::ScrollUp ? -1 : 1);
    return;
  }
  if (zone != MenuPane::Zone::Row || button != kButtonLeft) return;
  // A press on the row of an open submenu leaves it as it is. Commands do nothing here: they are
  // chosen on release.
  const bool open = level + 1 < chain_.size() && chain_[level + 1].opener == row;
  if (!open && ChildEntries(level, row) != nullptr) OpenSubmenu(level, row, false);
}

// Does not ask where the button went down, so pressing on one row, dragging and letting go on a
// command chooses that command. After a press that opened a submenu, the release finds it open and
// does nothing.
void Menu::Release(int pane, int button, int x, int y) {
  if (closed_ || button != kButtonLeft) return;
  const int found = LevelOf(pane);
  if (found < 0) return;
  const auto level = static_cast<std::size_t>(found);
  int row = -1;
  if (chain_[level].pane->ZoneAt(x, y, &row) != MenuPane::Zone::Row) return;
  const MenuEntry& entry = chain_[level].pane->Entries()[static_cast<std::size_t>(row)];
  if (entry.kind == MenuEntry::Kind::Command) {
    Choose(level, row);
  } else if (entry.kind == MenuEntry::Kind::Submenu) {
    const bool open = level + 1 < chain_.size() && chain_[level + 1].opener == row;
    if (!open) OpenSubmenu(level, row, false);
  }
}

void Menu::Wheel(int pane, int notches) {
  if (closed_) return;
  const int level = LevelOf(pane);
  if (level < 0) return;
  // Three rows a notch, as desktops scroll lists.
  chain_[static_cast<std::size_t>(level)].pane->ScrollBy(notches * 3);
}

void Menu::KeyPress(Key key) {
  if (closed_) return;
  // Keys go to the deepest open pane, wherever the pointer is. Pending and scrolling are dropped
  // below so that a timer started by the pointer does not undo what the key did.
  const std::size_t level = chain_.size() - 1;
  MenuPane& pane = *chain_[level].pane;
  pending_.reset();
  StopScrolling();
  const int highlight = pane.Highlight();
  const int count = static_cast<int>(pane.Entries().size());
  const auto moveTo = [&pane](int row) {
    pane.SetHighlight(row);
    pane.EnsureVisible(row);
  };
  // A page away, or the nearest item to it; from no item, the first.
  const auto page = [&](int step) {
    if (highlight < 0) return pane.NextSelectable(-1, 1);
    // From row 3 with 10 rows in view, PageDown aims at 13, or at the last row of a shorter list;
    // if that is a separator, the search steps back to 12, 11 and so on, at worst to the highlight
    // itself.
    int row = std::clamp(highlight + step * pane.VisibleRows(), 0, count - 1);
    for (int r = row; r >= 0 && r < count; r -= step) {
      if (pane.Selectable(r)) return r;
    }
    return highlight;
  };
  switch (key) {
    case Key::Down:
      // This wraps: Down on the last item goes to the first. With nothing highlighted, Down takes
      // the first item and Up the last.
      moveTo(pane.NextSelectable(highlight, 1));
      break;
    case Key::Up:
      moveTo(pane.NextSelectable(highlight, -1));
      break;
    case Key::Home:
      moveTo(pane.NextSelectable(-1, 1));
      break;
    case Key::End:
      moveTo(pane.NextSelectable(-1, -1));
      break;
    case Key::PageDown:
      if (count > 0) moveTo(page(1));
      break;
    case Key::PageUp:
      if (count > 0) moveTo(page(-1));
      break;
    case Key::Right:
      if (ChildEntries(level, highlight) != nullptr) OpenSubmenu(level, highlight, true);
      break;
    case Key::Enter:
    case Key::Space:
      if (ChildEntries(level, highlight) != nullptr) {
        OpenSubmenu(level, highlight, true);
      } else if (pane.Selectable(highlight)) {
        Choose(level, highlight);
      }
      break;
    case Key::Left:
      // Keeps the parent and closes just this pane; on the menu itself Left does nothing, while
      // Escape cancels.
      if (level > 0) CloseDeeperThan(level - 1);
      break;
    case Key::Escape:
      if (level > 0) {
        CloseDeeperThan(level - 1);
      } else {
        Cancel();
      }
      break;
    case Key::Other:
      break;
  }
}

void Menu::Timer() {
  if (closed_) return;
  const std::int64_t now = clock_.NowMs();
  if (pending_ && now >= pendingDue_) {
    // Copied, as pending_ is emptied before the panes change.
    const Pending due = *pending_;
    pending_.reset();
    if (due.level < chain_.size()) {
      CloseDeeperThan(due.level);
      // The highlight may have moved on while the delay ran; then the deeper panes close and
      // nothing opens. A row of -1 ends here as well.
      if (due.row >= 0 && chain_[due.level].pane->Highlight() == due.row)
        OpenSubmenu(due.level, due.row, false);
    }
  }
  if (scrolling_ && now >= scrollDue_) {
    // Faster the longer the pointer rests on the arrow, so that long lists have an end.
    const std::int64_t held = now - scrolling_->since;
    // At one step per 40 ms, resting for 500 ms moves a row at a time, 2000 ms four, and from 3000
    // ms on sixteen.
    const int rows = held < 1000 ? 1 : held < 3000 ? 4 : 16;
    if (scrolling_->level < chain_.size() &&
        chain_[scrolling_->level].pane->ScrollBy(scrolling_->step * rows)) {
      // Counted from now rather than from the time missed, so a late timer gives one step and no
      // burst of them. When the list's end stops the scroll, the timer is no longer wanted for it.
      scrollDue_ = now + kScrollRepeatMs;
    } else {
      StopScrolling();
    }
  }
}

// The earlier of the two times. After the menu closes there is none, since Close() drops both.
std::optional<std::int64_t> Menu::TimerDue() const {
  std::optional<std::int64_t> due;
  if (pending_) due = pendingDue_;
  if (scrolling_) due = due ? std::min(*due, scrollDue_) : scrollDue_;
  return due;
}

int Menu::HighlightOf(int pane) const {
  const int level = LevelOf(pane);
  return level < 0 ? -1 : chain_[static_cast<std::size_t>(level)].pane->Highlight();
}

int Menu::FirstVisibleOf(int pane) const {
  const int level = LevelOf(pane);
  return level < 0 ? -1 : chain_[static_cast<std::size_t>(level)].pane->FirstVisible();
}

ScreenRect Menu::RowPlace(int pane, int row) const {
  const int level = LevelOf(pane);
  if (level < 0) return {};
  const MenuPane& p = *chain_[static_cast<std::size_t>(level)].pane;
  if (row < 0 || row >= static_cast<int>(p.Entries().size())) return {};
  const bool separator = p.Entries()[static_cast<std::size_t>(row)].kind == MenuEntry::Kind::Separator;
  // A row scrolled out of view still gets a place, above or below the visible part and possibly
  // with a negative y.
  return {metrics_.border, p.RowTop(row), p.Width() - 2 * metrics_.border,
          separator ? metrics_.separatorHeight : metrics_.rowHeight};
}

}  // namespace wisplet::platform::drawn

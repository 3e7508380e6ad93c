// One pane of the drawn menu: its rows laid out from the entries at the desktop's DPI, the
// highlighted row, scrolling where the rows are more than the screen holds, and its picture.
#pragma once

#include <memory>
#include <vector>

#include "platform/drawn/image.h"
#include "platform/drawn/text.h"
#include "platform/platform.h"

namespace wisplet::platform::drawn {

// The sizes of the menu's parts in device pixels, from lengths chosen at 96 DPI.
struct MenuMetrics {
  explicit MenuMetrics(const Text& text);
  int border;          // the line around the pane
  int padding;         // above the first row and below the last
  int rowHeight;       // a command or submenu row
  int separatorHeight;
  int gutter;          // left of the captions: the check mark's column
  int rightArea;       // right of the captions: the submenu arrow's column
  int minWidth;
  int scrollStrip;     // the scroll arrows' strips at the top and bottom of a long pane
  int highlightInset;  // the highlight's distance from the border, left and right
};

class MenuPane {
 public:
  // Laid out at most maxWidth x maxHeight pixels; a longer list scrolls.
  MenuPane(const std::vector<MenuEntry>& entries, const Text& text, const MenuMetrics& metrics,
           int maxWidth, int maxHeight);

  const std::vector<MenuEntry>& Entries() const { return entries_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // What is under a place within the pane.
  enum class Zone { Nothing, Row, ScrollUp, ScrollDown };
  Zone ZoneAt(int x, int y, int* row) const;
  // The row's top within the pane as it is scrolled now (outside the pane if scrolled away).
  int RowTop(int row) const;
  // How far below the pane's top its first row stands when it is not scrolled.
  int FirstRowOffset() const;
  bool Selectable(int row) const;
  // The next selectable row after `from` in the direction `step` (+1, -1), wrapping; -1 for a
  // pane without one. From -1 forward is the first, backward the last.
  int NextSelectable(int from, int step) const;

  bool Scrollable() const { return scrollable_; }
  int FirstVisible() const { return first_; }
  int VisibleRows() const;  // rows that fit in the pane from the first visible one
  bool CanScroll(int step) const;
  // Scrolls by whole rows (positive: towards the end), as far as there are rows; true if
  // anything moved.
  bool ScrollBy(int rows);
  void EnsureVisible(int row);

  int Highlight() const { return highlight_; }
  void SetHighlight(int row);  // -1: none

  // The picture as the pane stands now; drawn anew only after a change.
  const Image& Picture();
  bool Dirty() const { return dirty_; }

 private:
  void Draw();
  int ViewTop() const;     // the top of the rows' view within the pane
  int ViewBottom() const;  // its bottom
  int MaxFirst() const;

  const std::vector<MenuEntry>& entries_;
  const Text& text_;
  MenuMetrics metrics_;
  std::vector<int> offsets_;  // each row's top in the unscrolled list; one more for the end
  int width_ = 0, height_ = 0;
  bool scrollable_ = false;
  int first_ = 0;
  int highlight_ = -1;
  bool dirty_ = true;
  std::unique_ptr<Image> picture_;
};

}  // namespace wisplet::platform::drawn

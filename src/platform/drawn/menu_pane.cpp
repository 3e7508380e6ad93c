// Laying out, scrolling and drawing one pane of the drawn menu.
#include "platform/drawn/menu_pane.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/drawn/menu_style.h"

namespace wisplet::platform::drawn {

using namespace menu_style;

// Derives the sizes all panes share from the font and the DPI, then lays a pane out once, in its
// constructor, as offsets_: where each entry starts below the list's top, with the list's full
// height as one more value at the end. Finding a row, scrolling and drawing all look into that
// table, and first_, the first row in view, is the only scroll position. A change of first_ or of
// the highlight marks the pane dirty, and Picture() draws again only then or when there is no
// picture yet.
MenuMetrics::MenuMetrics(const Text& text) {
  {
    // The captions' face alone first: a face's first use (its tables checked, the hinter
    // measuring its reference glyphs) touches most of its file, and the font files' pages go
    // after each text, so that this peak does not add to the Latin face's below.
    Layout face(text, MenuFont());
    face.SetText("設定", true);
    face.Height();
  }
  // Both scripts in one line, so that a row is high enough for the taller of their faces.
  Layout probe(text, MenuFont());
  probe.SetText("設定Ag", true);
  border = text.Px(1);
  padding = text.Px(4);
  rowHeight = std::max(text.Px(24), probe.Height() + text.Px(9));
  separatorHeight = text.Px(9);
  gutter = text.Px(30);
  rightArea = text.Px(34);
  minWidth = text.Px(120);
  scrollStrip = text.Px(18);
  highlightInset = text.Px(4);
}

namespace {

// Up to this many captions are all measured; of a longer list only the widest by an estimate,
// so that a favourites list of thousands of folders opens without a pause.
constexpr std::size_t kMeasuredCaptions = 200;
// More than one, because a sum of single widths is only near the true width and may put two close
// captions in the wrong order.
constexpr std::size_t kMeasuredOfLongLists = 24;

// The width of the widest caption.
int WidestCaption(const std::vector<MenuEntry>& entries, const Text& text) {
  Layout caption(text, MenuFont());
  const auto measure = [&caption](const std::string& s) {
    caption.SetText(s, true);
    return caption.Width();
  };
  std::vector<std::pair<int, std::size_t>> estimates;  // estimated width, entry
  std::unordered_map<gunichar, int> advances;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind == MenuEntry::Kind::Separator) continue;
    // A short list skips the estimate: these widths are already the exact ones.
    if (entries.size() <= kMeasuredCaptions) {
      estimates.emplace_back(measure(entries[i].caption), i);
      continue;
    }
    // The sum of its characters' widths, each measured once and rounded up.
    gchar* valid = g_utf8_make_valid(entries[i].caption.c_str(),
                                     static_cast<gssize>(entries[i].caption.size()));
    int width = 0;
    // Stepping by character needs valid UTF-8, hence the copy made above, in which broken bytes
    // have become replacement characters; without it a cut-off sequence at the end could lead past
    // the terminator.
    for (const gchar* p = valid; *p != '\0';) {
      const gchar* next = g_utf8_next_char(p);
      const gunichar c = g_utf8_get_char(p);
      auto found = advances.find(c);
      // Thousands of captions share few distinct characters, so the layout work grows with those
      // and not with the list.
      if (found == advances.end())
        found = advances.emplace(c, measure(std::string(p, next))).first;
      p = next;
      width += found->second;
    }
    g_free(valid);
    estimates.emplace_back(width, i);
  }
  if (entries.size() <= kMeasuredCaptions) {
    int widest = 0;
    for (const auto& [width, i] : estimates) widest = std::max(widest, width);
    return widest;
  }
  // Separators have no estimate, so there may be fewer than the constant, or none at all; the
  // width is then 0 and the pane takes its minimum.
  const std::size_t keep = std::min(kMeasuredOfLongLists, estimates.size());
  std::partial_sort(estimates.begin(), estimates.begin() + static_cast<std::ptrdiff_t>(keep),
                    estimates.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  int widest = 0;
  for (std::size_t k = 0; k < keep; ++k)
    widest = std::max(widest, measure(entries[estimates[k].second].caption));
  return widest;
}

}  // namespace

MenuPane::MenuPane(const std::vector<MenuEntry>& entries, const Text& text,
                   const MenuMetrics& metrics, int maxWidth, int maxHeight)
    : entries_(entries), text_(text), metrics_(metrics) {
  // With rows of 24 and separators of 9, an item, a separator and an item give 0, 24, 33, 57. The
  // extra last value lets a row's bottom be read as offsets_[row + 1], even for the last row.
  offsets_.reserve(entries.size() + 1);
  int y = 0;
  for (const MenuEntry& entry : entries) {
    offsets_.push_back(y);
    y += entry.kind == MenuEntry::Kind::Separator ? metrics_.separatorHeight : metrics_.rowHeight;
  }
  offsets_.push_back(y);
  const int widest = WidestCaption(entries, text);
  const int frame = 2 * (metrics_.border + metrics_.padding);
  width_ = std::max(metrics_.minWidth, widest + metrics_.gutter + metrics_.rightArea +
                                           2 * metrics_.border);
  // The space available wins over the minimum width, so captions may get less room than they need.
  width_ = std::max(1, std::min(width_, maxWidth));
  height_ = y + frame;
  if (height_ > maxHeight && !entries.empty()) {
    scrollable_ = true;
    // Room for both scroll strips and one full row is kept even if that exceeds maxHeight: with
    // border 1, padding 4, strips of 18 and rows of 24, at least 70.
    height_ = std::max(maxHeight, frame + 2 * metrics_.scrollStrip + metrics_.rowHeight);
  }
  height_ = std::max(height_, frame);
}

// The strips take their space whenever the list is scrollable, also at its ends where one arrow is
// idle, so the rows do not shift as an end is reached.
int MenuPane::ViewTop() const {
  return metrics_.border + metrics_.padding + (scrollable_ ? metrics_.scrollStrip : 0);
}

int MenuPane::ViewBottom() const {
  return height_ - metrics_.border - metrics_.padding - (scrollable_ ? metrics_.scrollStrip : 0);
}

int MenuPane::FirstRowOffset() const { return ViewTop(); }

// The row must exist; it need not be in view. One above first_ gets a y above ViewTop(), which may
// be negative.
int MenuPane::RowTop(int row) const {
  return ViewTop() + offsets_[static_cast<std::size_t>(row)] -
         offsets_[static_cast<std::size_t>(first_)];
}

MenuPane::Zone MenuPane::ZoneAt(int x, int y, int* row) const {
  *row = -1;
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Zone::Nothing;
  if (scrollable_) {
    // The strips reach over the padding and border to the pane's edge; in a pane that does not
    // scroll, the same margin is Nothing.
    if (y < ViewTop()) return Zone::ScrollUp;
    if (y >= ViewBottom()) return Zone::ScrollDown;
  }
  if (y < ViewTop() || y >= ViewBottom()) return Zone::Nothing;
  const int listY = y - ViewTop() + offsets_[static_cast<std::size_t>(first_)];
  // The row is the last one starting at or above the point. With offsets 0, 24, 33, 57, a listY of
  // 23 gives row 0 and 24 gives row 1; 57 or more is past the end, the blank left under the last
  // row. Separators count as rows here, so callers must look at the kind.
  const auto it = std::upper_bound(offsets_.begin(), offsets_.end(), listY);
  const int found = static_cast<int>(it - offsets_.begin()) - 1;
  if (found < 0 || found >= static_cast<int>(entries_.size())) return Zone::Nothing;
  *row = found;
  return Zone::Row;
}

bool MenuPane::Selectable(int row) const {
  return row >= 0 && row < static_cast<int>(entries_.size()) &&
         entries_[static_cast<std::size_t>(row)].kind != MenuEntry::Kind::Separator;
}

int MenuPane::NextSelectable(int from, int step) const {
  const int n = static_cast<int>(entries_.size());
  if (n == 0) return -1;
  // With no starting row, one step must land on the first or last entry, so the start lies just
  // outside the list.
  int row = from < 0 ? (step > 0 ? -1 : n) : from;
  for (int tried = 0; tried < n; ++tried) {
    // The second + n is for going up from row 0: in a list of 5, -1 % 5 is -1, and this makes it
    // 4. After n tries the search is back at its start, so a list of separators ends with -1.
    row = ((row + step) % n + n) % n;
    if (Selectable(row)) return row;
  }
  return -1;
}

int MenuPane::MaxFirst() const {
  if (!scrollable_) return 0;
  const int view = ViewBottom() - ViewTop();
  const int end = offsets_.back();
  // The first row from which the rest of the list fits. Ten rows of 24 in a view of 100 need a
  // start at 140 or later, which is row 6 at 144; 4 pixels stay blank below.
  const auto it = std::lower_bound(offsets_.begin(), offsets_.end(), end - view);
  return std::min(static_cast<int>(it - offsets_.begin()),
                  std::max(0, static_cast<int>(entries_.size()) - 1));
}

int MenuPane::VisibleRows() const {
  const int view = ViewBottom() - ViewTop();
  const int top = offsets_[static_cast<std::size_t>(first_)];
  int rows = 0;
  for (std::size_t r = static_cast<std::size_t>(first_); r < entries_.size(); ++r) {
    if (offsets_[r + 1] - top > view) break;
    ++rows;
  }
  // Counts whole rows only, but at least one, so that a page step in Menu::KeyPress always has a
  // length.
  return std::max(1, rows);
}

bool MenuPane::CanScroll(int step) const {
  return scrollable_ && (step < 0 ? first_ > 0 : first_ < MaxFirst());
}

// Too long a step is cut to the end of the list. False means nothing moved, by which Menu::Timer()
// knows to stop scrolling.
bool MenuPane::ScrollBy(int rows) {
  const int next = std::clamp(first_ + rows, 0, MaxFirst());
  if (next == first_) return false;
  first_ = next;
  dirty_ = true;
  return true;
}

void MenuPane::EnsureVisible(int row) {
  if (!scrollable_ || row < 0 || row >= static_cast<int>(entries_.size())) return;
  if (row < first_) {
    ScrollBy(row - first_);
    return;
  }
  const int view = ViewBottom() - ViewTop();
  const auto bottom = offsets_[static_cast<std::size_t>(row) + 1];
  if (bottom - offsets_[static_cast<std::size_t>(first_)] <= view) return;
  // Scrolls no further than needed for the row's bottom to fit. With rows of 24 and a view of 100,
  // row 7 ends at 192, so the first row must start at 92 or later: row 4, at 96.
  const auto it = std::lower_bound(offsets_.begin(), offsets_.end(), bottom - view);
  ScrollBy(static_cast<int>(it - offsets_.begin()) - first_);
}

void MenuPane::SetHighlight(int row) {
  // A separator or a row outside the list clears the highlight, so Menu::Hover() can pass any row.
  // An unchanged one returns below without a redraw, as most pointer motion stays within a row.
  if (!Selectable(row)) row = -1;
  if (row == highlight_) return;
  highlight_ = row;
  dirty_ = true;
}

const Image& MenuPane::Picture() {
  if (dirty_ || picture_ == nullptr) Draw();
  return *picture_;
}

namespace {

void Triangle(cairo_t* cr, double x0, double y0, double x1, double y1, double x2, double y2) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_close_path(cr);
  cairo_fill(cr);
}

}  // namespace

void MenuPane::Draw() {
  // Made once and painted over from then on, since the size is fixed; the pointers Menu::Panes()
  // hands out therefore stay valid while the pane is open.
  if (picture_ == nullptr) picture_ = std::make_unique<Image>(width_, height_);
  Painter painter(*picture_);
  cairo_t* cr = *painter;
  const double f = text_.Dpi() / 96.0;
  const int b = metrics_.border;
  SetColour(cr, kBorder);
  cairo_paint(cr);
  SetColour(cr, kBackground);
  cairo_rectangle(cr, b, b, width_ - 2 * b, height_ - 2 * b);
  cairo_fill(cr);

  if (scrollable_) {
    const double cx = width_ / 2.0, half = 5 * f, rise = 3.5 * f;
    const double upY = b + metrics_.padding + metrics_.scrollStrip / 2.0;
    SetColour(cr, CanScroll(-1) ? kArrow : kArrowDisabled);
    Triangle(cr, cx - half, upY + rise / 2, cx + half, upY + rise / 2, cx, upY - rise / 2);
    const double downY = height_ - b - metrics_.padding - metrics_.scrollStrip / 2.0;
    SetColour(cr, CanScroll(1) ? kArrow : kArrowDisabled);
    Triangle(cr, cx - half, downY - rise / 2, cx + half, downY - rise / 2, cx, downY + rise / 2);
  }

  cairo_save(cr);
  // The last row may be only partly in view; the clip keeps it off the lower strip and the border.
  cairo_rectangle(cr, b, ViewTop(), width_ - 2 * b, ViewBottom() - ViewTop());
  cairo_clip(cr);
  Layout caption(text_, MenuFont());
  // The room the constructor added around the widest caption, taken off again; a very narrow pane
  // would make it negative, hence the 1.
  caption.SetWidth(std::max(1, width_ - metrics_.gutter - metrics_.rightArea - 2 * b));
  const int inset = b + metrics_.highlightInset;
  for (std::size_t r = static_cast<std::size_t>(first_); r < entries_.size(); ++r) {
    const int top = RowTop(static_cast<int>(r));
    if (top >= ViewBottom()) break;
    const MenuEntry& entry = entries_[r];
    if (entry.kind == MenuEntry::Kind::Separator) {
      // From a little left of the captions to a little short of the right border.
      const int thickness = std::max(1, b);
      const int from = b + metrics_.gutter - text_.Px(6), to = width_ - b - text_.Px(6);
      SetColour(cr, kSeparator);
      cairo_rectangle(cr, from, top + (metrics_.separatorHeight - thickness) / 2, to - from,
                      thickness);
      cairo_fill(cr);
      continue;
    }
    const int h = metrics_.rowHeight;
    if (static_cast<int>(r) == highlight_) {
      const double edge = std::max(1.0, std::round(f));
      // A stroke lies half on each side of its path, so the path is moved in by half the line: at
      // an edge of 1 it runs along pixel middles and fills whole pixels.
      RoundedRect(cr, inset + edge / 2, top + edge / 2, width_ - 2 * inset - edge, h - edge,
                  3 * f);
      SetColour(cr, kHighlight);
      cairo_fill_preserve(cr);
      SetColour(cr, kHighlightEdge);
      cairo_set_line_width(cr, edge);
      cairo_stroke(cr);
    }
    const double cy = top + h / 2.0;
    if (entry.checked) {
      const double cx = b + metrics_.gutter / 2.0 + f;
      SetColour(cr, kMark);
      cairo_set_line_width(cr, 1.8 * f);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_move_to(cr, cx - 4.5 * f, cy + 0.2 * f);
      cairo_line_to(cr, cx - 1.5 * f, cy + 3.3 * f);
      cairo_line_to(cr, cx + 4.5 * f, cy - 3.6 * f);
      cairo_stroke(cr);
    }
    if (entry.kind == MenuEntry::Kind::Submenu) {
      const double ax = width_ - b - metrics_.rightArea / 2.0 + 4 * f;
      SetColour(cr, kArrow);
      Triangle(cr, ax - 2.5 * f, cy - 4.5 * f, ax + 2.5 * f, cy, ax - 2.5 * f, cy + 4.5 * f);
    }
    caption.SetText(entry.caption, true);
    // Centred by the height of this caption, which must be set before it is asked for.
    caption.Draw(cr, b + metrics_.gutter, top + (h - caption.Height()) / 2, kText);
  }
  cairo_restore(cr);
  dirty_ = false;
  text_.ReleaseFontPages();
}

}  // namespace wisplet::platform::drawn

// What the drawing module's tests share: the text at a DPI, a clock the test moves on, and
// the program's own menu tree with a given number of favourites.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drawn/input.h"
#include "platform/drawn/menu.h"
#include "platform/drawn/text.h"
#include "ui/menu_model.h"

namespace wisplet::platform::drawn::testing {

class TestClock : public Clock {
 public:
  std::int64_t NowMs() override { return now; }
  std::int64_t now = 1000;
};

// The program's menu: 設定 (0), separator, お気に入り (2), separator, バージョン情報 (4),
// separator, 終了 (6); favourites "Folder 0", "Folder 1", ... with the first one checked.
inline std::vector<MenuEntry> ProgramEntries(int favourites) {
  frmMenu menu;
  menu.mCountNum.SelectOneItem(0);
  menu.mLocation.SelectOneItem(0);
  menu.mMoving.SelectOneItem(0);
  menu.mDousaSpeed.SelectOneItem(1);
  menu.mokiniiri(0).Caption = "Folder 0";
  for (int i = 1; i < favourites; ++i) menu.mokiniiri.Load("Folder " + std::to_string(i));
  menu.mokiniiri.SelectOneItem(0);
  return menu.PopupEntries();
}

// Moves the clock on by `ms`, firing the menu's timer each time it comes due on the way.
inline void Advance(Menu& menu, TestClock& clock, std::int64_t ms) {
  const std::int64_t end = clock.now + ms;
  while (true) {
    const std::optional<std::int64_t> due = menu.TimerDue();
    if (!due || *due > end) break;
    clock.now = std::max(clock.now, *due);
    menu.Timer();
  }
  clock.now = end;
}

// The pane ids open now, the menu first.
inline std::vector<int> PaneIds(Menu& menu) {
  std::vector<int> ids;
  for (const PaneView& pane : menu.Panes()) ids.push_back(pane.id);
  return ids;
}

}  // namespace wisplet::platform::drawn::testing

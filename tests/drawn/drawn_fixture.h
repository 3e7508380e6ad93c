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

// The program's menu with these character folders as favourites, the first one checked, and
// one item of each setting array checked.
inline frmMenu ProgramMenu(const std::vector<std::string>& folders) {
  frmMenu menu;
  for (MenuArray* array : {&menu.mCountNum, &menu.mLocation, &menu.mMoving, &menu.mDousaSpeed})
    array->SelectOneItem(0);
  menu.mokiniiri(0).Caption = folders.empty() ? "Folder 0" : folders[0];
  for (std::size_t i = 1; i < folders.size(); ++i) menu.mokiniiri.Load(folders[i]);
  menu.mokiniiri.SelectOneItem(0);
  return menu;
}

// Its entries: 設定 (0), separator, お気に入り (2), separator, バージョン情報 (4), separator,
// 終了 (6); the favourites "Folder 0", "Folder 1", ...
inline std::vector<MenuEntry> ProgramEntries(int favourites) {
  std::vector<std::string> folders;
  for (int i = 0; i < favourites; ++i) folders.push_back("Folder " + std::to_string(i));
  return ProgramMenu(folders).PopupEntries();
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

// The popup menu's fixed tree, its item arrays and the select-one-item rule, as the program's
// own model; a backend presents it as a real popup menu.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace wisplet {

struct MenuItem {
  std::string Caption;  // UTF-8 text, as shown
  bool Checked = false;
  // A favourites item's folder name as the system stores it, by which its folder is reached.
  // On Linux it may be bytes that are not UTF-8 (code page 932), and then the caption is their
  // text, which need not give the same bytes back.
  std::string Folder;
};

// Items under one name, numbered from 0, sharing one click handler that gets the index.
class MenuArray {
 public:
  MenuArray(std::string name, std::vector<std::string> captions);
  const std::string& Name() const { return name_; }
  int Count() const { return static_cast<int>(items_.size()); }
  MenuItem& operator()(int index) { return items_.at(static_cast<std::size_t>(index)); }
  const MenuItem& operator()(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  // Loads a new item with the next index; it stands after the items with lower indexes.
  void Load(const std::string& caption);
  void ClearAll();
  // Clears the marks of every item (count taken when the loop starts), then marks item i.
  void SelectOneItem(int index);
  // The one marked item, or -1.
  int Marked() const;

 private:
  std::string name_;
  std::vector<MenuItem> items_;
};

// Command numbers the popup reports: an array's base plus the item's index.
enum MenuCommand : int {
  kCmdVersion = 1,
  kCmdExit = 2,
  kCmdCountBase = 100,
  kCmdLocationBase = 200,
  kCmdMovingBase = 300,
  kCmdSpeedBase = 400,
  kCmdFavouriteBase = 1000,
};

// The hidden menu form: the tree of mpop.
class frmMenu {
 public:
  frmMenu();
  MenuArray mCountNum;    // "1", "3", "5"
  MenuArray mLocation;    // "中央", "乱数"
  MenuArray mMoving;      // "静止", "直線", "浮遊", "跳ねる"
  MenuArray mDousaSpeed;  // "遅い", "普通", "速い"
  MenuArray mokiniiri;    // one item per character folder; "diza" at design time

  // mpop's children as the backend shows them, with the current captions and marks.
  std::vector<platform::MenuEntry> PopupEntries() const;
};

}  // namespace wisplet

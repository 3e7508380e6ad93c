// The menu tree of the hidden menu form and the select-one-item rule.
#include "ui/menu_model.h"

namespace wisplet {

MenuArray::MenuArray(std::string name, std::vector<std::string> captions) : name_(std::move(name)) {
  for (auto& caption : captions) items_.push_back(MenuItem{std::move(caption), false, {}});
}

void MenuArray::Load(const std::string& caption) { items_.push_back(MenuItem{caption, false, {}}); }

void MenuArray::ClearAll() {
  const int count = Count();
  for (int i = 0; i < count; ++i) items_[static_cast<std::size_t>(i)].Checked = false;
}

void MenuArray::SelectOneItem(int index) {
  ClearAll();
  (*this)(index).Checked = true;
}

int MenuArray::Marked() const {
  for (int i = 0; i < Count(); ++i) {
    if ((*this)(i).Checked) return i;
  }
  return -1;
}

frmMenu::frmMenu()
    : mCountNum("mCountNum", {"1", "3", "5"}),
      mLocation("mLocation", {"中央", "乱数"}),
      mMoving("mMoving", {"静止", "直線", "浮遊", "跳ねる"}),
      mDousaSpeed("mDousaSpeed", {"遅い", "普通", "速い"}),
      mokiniiri("mokiniiri", {"diza"}) {}

namespace {

using platform::MenuEntry;

MenuEntry Submenu(const std::string& caption, std::vector<MenuEntry> children) {
  MenuEntry entry;
  entry.kind = MenuEntry::Kind::Submenu;
  entry.caption = caption;
  entry.children = std::move(children);
  return entry;
}

MenuEntry Command(const std::string& caption, int command, bool checked = false) {
  MenuEntry entry;
  entry.kind = MenuEntry::Kind::Command;
  entry.caption = caption;
  entry.command = command;
  entry.checked = checked;
  return entry;
}

MenuEntry Separator() {
  MenuEntry entry;
  entry.kind = MenuEntry::Kind::Separator;
  // Moved in, not assigned from the literal: GCC 12 warns falsely (-Wrestrict) about copying
  // a literal into the empty caption of a new entry.
  entry.caption = std::string("-");
  return entry;
}

std::vector<MenuEntry> Items(const MenuArray& array, int base) {
  std::vector<MenuEntry> entries;
  for (int i = 0; i < array.Count(); ++i) {
    entries.push_back(Command(array(i).Caption, base + i, array(i).Checked));
  }
  return entries;
}

}  // namespace

std::vector<MenuEntry> frmMenu::PopupEntries() const {
  return {
      Submenu("設定", {Submenu("出現数", Items(mCountNum, kCmdCountBase)),
                       Submenu("出現位置", Items(mLocation, kCmdLocationBase)),
                       Submenu("動き", Items(mMoving, kCmdMovingBase)),
                       Submenu("動作速度", Items(mDousaSpeed, kCmdSpeedBase))}),
      Separator(),
      Submenu("お気に入り", Items(mokiniiri, kCmdFavouriteBase)),
      Separator(),
      Command("バージョン情報", kCmdVersion),
      Separator(),
      Command("終了", kCmdExit),
  };
}

}  // namespace wisplet

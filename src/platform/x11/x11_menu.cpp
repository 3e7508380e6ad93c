// The popup menu: a QMenu built from the program's entries, opened at the pointer.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <map>

#include "platform/x11/x11_platform.h"

namespace wisplet::platform::x11 {
namespace {

void AddEntries(QMenu& menu, const std::vector<MenuEntry>& entries,
                std::map<const QAction*, int>& commands) {
  for (const MenuEntry& entry : entries) {
    const QString caption = QString::fromStdString(entry.caption);
    switch (entry.kind) {
      case MenuEntry::Kind::Separator:
        menu.addSeparator();
        break;
      case MenuEntry::Kind::Submenu:
        AddEntries(*menu.addMenu(caption), entry.children, commands);
        break;
      case MenuEntry::Kind::Command: {
        QAction* action = menu.addAction(caption);
        // Only a checked item shows a mark, as in the window system's menus.
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
        commands[action] = entry.command;
        break;
      }
    }
  }
}

}  // namespace

std::optional<int> X11Platform::PopupMenu(const std::vector<MenuEntry>& entries) {
  // The right press gave our connection an implicit grab of the pointer; the menu's own grab
  // (on Qt's connection) fails while it lasts.
  xcb_ungrab_pointer(connection_->Raw(), XCB_CURRENT_TIME);
  connection_->Sync();
  QMenu menu;
  std::map<const QAction*, int> commands;
  AddEntries(menu, entries, commands);
  // Like the window system's menu loop, the menu takes the program's mouse input while open.
  EnterModal();
  const QAction* chosen = menu.exec(QCursor::pos());
  LeaveModal();
  Flush();
  if (chosen == nullptr) return std::nullopt;
  const auto it = commands.find(chosen);
  if (it == commands.end()) return std::nullopt;
  return it->second;
}

}  // namespace wisplet::platform::x11

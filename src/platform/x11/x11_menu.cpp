// The popup menu: a QMenu built from the program's entries, opened at the pointer.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <map>

#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_pointer_away.h"

namespace wisplet::platform::x11 {
namespace {

// Items are chosen with the left button only, as with the window system's default menu flags:
// a release of another button over an item does nothing, and the menu stays open.
class LeftButtonOnly : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
      return true;
    return QObject::eventFilter(watched, event);
  }
};

void AddEntries(QMenu& menu, const std::vector<MenuEntry>& entries,
                std::map<const QAction*, int>& commands, QObject& filter) {
  menu.installEventFilter(&filter);
  for (const MenuEntry& entry : entries) {
    const QString caption = QString::fromStdString(entry.caption);
    switch (entry.kind) {
      case MenuEntry::Kind::Separator:
        menu.addSeparator();
        break;
      case MenuEntry::Kind::Submenu:
        AddEntries(*menu.addMenu(caption), entry.children, commands, filter);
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
  StartQt();
  // The right press gave our connection an implicit grab of the pointer; the menu's own grab
  // (on Qt's connection) fails while it lasts.
  xcb_ungrab_pointer(connection_->Raw(), XCB_CURRENT_TIME);
  connection_->Sync();
  LeftButtonOnly filter;
  QMenu menu;
  std::map<const QAction*, int> commands;
  AddEntries(menu, entries, commands, filter);
  // Like the window system's menu loop, the menu takes the program's mouse input while open.
  EnterModal();
  // Under XWayland a click on a Wayland window never reaches the menu's grab: the menu closes,
  // choosing nothing as Escape does, once the pointer has left every X window. On a plain X
  // server the grab sees every click, and the menu stays open until one.
  PointerAwayWatch away(*connection_);
  QTimer watch;
  if (compositing_.XWayland()) {
    QObject::connect(&watch, &QTimer::timeout, [&away] {
      if (!away.Left()) return;
      while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    watch.start(100);
  }
  const QAction* chosen = menu.exec(QCursor::pos());
  watch.stop();
  LeaveModal();
  Flush();
  if (chosen == nullptr) return std::nullopt;
  const auto it = commands.find(chosen);
  if (it == commands.end()) return std::nullopt;
  return it->second;
}

}  // namespace wisplet::platform::x11

// Message boxes: QMessageBox with an OK button, the error icon or none.
#include <QMessageBox>
#include <QTimer>

#include "platform/x11/x11_builtin.h"
#include "platform/x11/x11_platform.h"

namespace wisplet::platform::x11 {

void X11Platform::ShowMessage(const std::string& title, const std::string& text,
                              MessageIcon icon) {
  QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                  QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.setWindowIcon(ProgramWindowIcon());
  box.winId();
  connection_->MarkWindow(static_cast<xcb_window_t>(box.winId()));
  // Without a window manager nothing gives the box the keyboard: Enter must reach it.
  QTimer::singleShot(0, &box, [&box] { box.activateWindow(); });
  EnterModal();
  Flush();
  box.exec();
  LeaveModal();
  Flush();
}

}  // namespace wisplet::platform::x11

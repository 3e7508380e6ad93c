// Message boxes: QMessageBox with an OK button, the error icon or none, centred on the primary
// monitor as the window system centres its message boxes.
#include <QMessageBox>
#include <QShowEvent>
#include <QTimer>
#include <array>

#include "platform/x11/x11_builtin.h"
#include "platform/x11/x11_platform.h"

namespace wisplet::platform::x11 {
namespace {

// Qt would centre the box on the screen it thinks primary, or under the pointer; the box
// places itself once it knows its final size, before it is mapped.
class CentredMessageBox : public QMessageBox {
 public:
  CentredMessageBox(Icon icon, const QString& title, const QString& text, const ScreenRect& on)
      : QMessageBox(icon, title, text, QMessageBox::Ok), on_(on) {}
  // The window manager's frame around it: left, right, top, bottom pixels.
  void SetFrame(const std::array<int, 4>& frame) { frame_ = frame; }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    const int outerWidth = width() + frame_[0] + frame_[1];
    const int outerHeight = height() + frame_[2] + frame_[3];
    move(on_.x + (on_.width - outerWidth) / 2 + frame_[0],
         on_.y + (on_.height - outerHeight) / 2 + frame_[2]);
  }

 private:
  ScreenRect on_;
  std::array<int, 4> frame_{};
};

}  // namespace

void X11Platform::ShowMessage(const std::string& title, const std::string& text,
                              MessageIcon icon) {
  StartQt();
  QtMayHaveChanged();
  CentredMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                        QString::fromStdString(title), QString::fromStdString(text),
                        layout_.primary);
  box.setDefaultButton(QMessageBox::Ok);
  box.setWindowIcon(ProgramWindowIcon());
  const auto window = static_cast<xcb_window_t>(box.winId());
  connection_->MarkWindow(window);
  connection_->Sync();
  box.SetFrame(FrameExtents(window));
  // Without a window manager nothing gives the box the keyboard: Enter must reach it.
  QTimer::singleShot(0, &box, [&box] { box.activateWindow(); });
  EnterModal();
  Flush();
  box.exec();
  LeaveModal();
  Flush();
}

}  // namespace wisplet::platform::x11
